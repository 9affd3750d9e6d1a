// The program's own small XML tree for profiles and saved state.
//
// Files are read through TinyXML and copied into this tree; they are written
// by the tree's own text writer (XMLElement::GetString), never through TinyXML.
// The writer's output is a stored format: the game computes checksums over
// the text of single elements, so every byte of it matters.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Tessarin {

class XMLDocument {
public:
    class XMLAttribute;
    class XMLElement;
    typedef std::shared_ptr<XMLAttribute> XMLAttributePtr;
    typedef std::shared_ptr<XMLElement> XMLElementPtr;
    typedef std::vector<XMLAttributePtr> AttributeList;
    typedef std::vector<XMLElementPtr> ElementList;

    // Elements deeper than this are neither read nor written: a crafted file
    // (or a tree holding itself as a descendant) cannot exhaust the stack.
    static const int MaxDepth = 256;

    // One name="value" pair of a start tag.
    class XMLAttribute {
    public:
        XMLAttribute(const std::string& name, const std::string& value);

        // The attribute as written in a start tag: name="value", the value
        // escaped so that it reads back unchanged.
        std::string GetString() const;

        std::string name;
        std::string value;
    };

    class XMLElement {
    public:
        explicit XMLElement(const std::string& name);

        const std::string& GetName() const { return name_; }
        void SetName(const std::string& name) { name_ = name; }

        const std::string& GetText() const { return text_; }
        void SetText(const std::string& text) { text_ = text; }

        AttributeList& Attributes() { return attributes_; }
        const AttributeList& Attributes() const { return attributes_; }
        ElementList& Elements() { return children_; }
        const ElementList& Elements() const { return children_; }

        // Appends a child (no check for duplicates; an empty pointer is ignored).
        void AddElement(const XMLElementPtr& child);
        // Appends an attribute; an attribute of the same name is not replaced.
        void AddAttribute(const XMLAttributePtr& attribute);
        void AddAttribute(const std::string& name, const std::string& value);

        // The first attribute of that exact (case-sensitive) name, or empty.
        XMLAttributePtr FindAttribute(const std::string& name) const;
        bool HasAttribute(const std::string& name) const;

        // The element and its subtree as text, each line starting with the
        // indent and four more blanks per level below this element.
        std::string GetString(const std::string& indent) const;

        // As GetString, appending to out; false when part of the subtree lay
        // deeper than MaxDepth and was left out.
        bool WriteTo(std::string& out, const std::string& indent, int depth = 1) const;

    private:
        std::string name_;
        std::string text_;
        AttributeList attributes_;
        ElementList children_;
    };

    explicit XMLDocument(const std::string& rootName);
    virtual ~XMLDocument();

    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    // The root element, never empty. Copy the pointer to hold the element.
    const XMLElementPtr& GetRoot() const { return root_; }

    // Reads the file and replaces the tree; on failure the tree stays and the
    // error id tells why (TinyXML's codes: 2 the file could not be opened,
    // 12 no element in it, other non-zero codes a damaged file).
    bool Load(const std::string& path);

    // Writes the root's text to the file: into a temporary file in the same
    // folder, then renamed over the old one, creating missing folders first.
    // False (with a log line) when nothing was written; an old file is then
    // left as it was.
    bool Save(const std::string& path) const;

    int GetErrorId() const { return errorId_; }
    // Why the last Load failed, in words for the log (which line of the file
    // is damaged, or why it could not be read); empty after a successful one.
    const std::string& GetErrorText() const { return errorText_; }

private:
    bool Parse(const std::string& text);

    XMLElementPtr root_;
    int errorId_;
    std::string errorText_;
};

}  // namespace Tessarin
