#include "Tessarin/Saving/XMLDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "Tessarin/Saving/SaveFile.h"

namespace Tessarin {

namespace {

const char kIndentStep[] = "    ";

// Zero bytes after the text handed to the reader: more than the longest
// sequence a lead byte can announce.
const size_t kReadPadding = 8;

void AppendCharRef(std::string& out, unsigned char c) {
    out += "&#";
    out += std::to_string(static_cast<unsigned>(c));
    out += ';';
}

// The characters that start markup become entity references. A ">" reads
// back as it is and stays unchanged: files written without escaping hold it
// raw, and their checksums are computed over the text as written again. A
// carriage return would be turned into a line feed by the reader's line-end
// handling, and a zero byte would end the text early, so both are written as
// character references.
bool AppendEscapedMarkup(std::string& out, char c) {
    switch (c) {
    case '&': out += "&amp;"; return true;
    case '<': out += "&lt;"; return true;
    case '\r':
    case '\0': AppendCharRef(out, static_cast<unsigned char>(c)); return true;
    default: return false;
    }
}

void AppendEscapedValue(std::string& out, const std::string& value) {
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (!AppendEscapedMarkup(out, c))
            out += c;
    }
}

// What the reader treats as white space in element text (isspace in the "C"
// locale plus the line ends).
bool IsTextSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char kCDataOpen[] = "<![CDATA[";
const char kCDataClose[] = "]]>";

// The reader condenses white space in element text: it drops leading and
// trailing white space and turns every run (and every tab or line end) into a
// single blank. So only a blank standing alone between two other characters
// is written as it is; other white space goes out as character references,
// which the reader keeps. A text of white space only would still be dropped
// whole, references or not; it goes out as a CDATA section, which the reader
// keeps as it stands.
void AppendEscapedText(std::string& out, const std::string& text) {
    if (!text.empty() && std::all_of(text.begin(), text.end(), IsTextSpace)) {
        out += kCDataOpen;
        out += text;
        out += kCDataClose;
        return;
    }
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (AppendEscapedMarkup(out, c))
            continue;
        if (IsTextSpace(c)) {
            const bool alone = c == ' ' && i > 0 && i + 1 < n && !IsTextSpace(text[i - 1]) &&
                               !IsTextSpace(text[i + 1]);
            if (!alone) {
                AppendCharRef(out, static_cast<unsigned char>(c));
                continue;
            }
        }
        out += c;
    }
}

// An upper bound of the element nesting that TinyXML's recursive parser would
// reach on this text, found without recursion. It follows the parser's rules
// for comments, CDATA sections, other markup and quoted attribute values; where
// it cannot tell, it counts a start tag, so it never under-counts a nesting the
// parser would actually descend into.
bool NestingWithin(const std::string& s, int maxDepth) {
    const size_t n = s.size();
    int depth = 0;
    size_t i = 0;
    while (i < n) {
        const size_t lt = s.find('<', i);
        if (lt == std::string::npos)
            break;
        size_t end;
        if (s.compare(lt, 4, "<!--") == 0) {
            end = s.find("-->", lt + 4);
            if (end == std::string::npos)
                break;
            i = end + 3;
            continue;
        }
        if (s.compare(lt, 9, "<![CDATA[") == 0) {
            end = s.find("]]>", lt + 9);
            if (end == std::string::npos)
                break;
            i = end + 3;
            continue;
        }
        if (lt + 1 < n && (s[lt + 1] == '!' || s[lt + 1] == '?' || s[lt + 1] == '/')) {
            if (s[lt + 1] == '/' && depth > 0)
                --depth;
            end = s.find('>', lt + 1);
            if (end == std::string::npos)
                break;
            i = end + 1;
            continue;
        }
        // A start tag: find its '>' outside quoted attribute values; a quote
        // opens a value only right after '=' (white space between allowed).
        size_t j = lt + 1;
        char last = 0;  // the last character that is not white space
        bool afterEquals = false;
        for (; j < n; ++j) {
            const char c = s[j];
            if (c == '>')
                break;
            if (IsTextSpace(c))
                continue;
            if (afterEquals && (c == '"' || c == '\'')) {
                const size_t close = s.find(c, j + 1);
                if (close == std::string::npos) {
                    j = n;
                    break;
                }
                j = close;
            }
            afterEquals = c == '=';
            last = c;
        }
        if (j >= n)
            break;
        if (last != '/' && ++depth > maxDepth)
            return false;
        i = j + 1;
    }
    return true;
}

// TinyXML's file reader turns CR LF and lone CR into LF before parsing. Inside
// a CDATA section only the CR LF of a stored line end becomes LF: a lone CR
// there is a carriage return of the text itself (the writer stores a text of
// white space only, carriage returns included, as such a section).
std::string NormaliseLineEnds(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    size_t cdataEnd = 0;  // the end of the CDATA section being copied
    for (size_t i = 0; i < n; ++i) {
        if (i >= cdataEnd && bytes[i] == '<' && bytes.compare(i, sizeof kCDataOpen - 1, kCDataOpen) == 0) {
            const size_t close = bytes.find(kCDataClose, i + sizeof kCDataOpen - 1);
            cdataEnd = close == std::string::npos ? n : close;
        }
        if (bytes[i] == '\r') {
            const bool crlf = i + 1 < n && bytes[i + 1] == '\n';
            if (i < cdataEnd && !crlf) {
                out += '\r';
                continue;
            }
            out += '\n';
            if (crlf)
                ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

void Fill(XMLDocument::XMLElement& target, const TiXmlElement& source) {
    const TiXmlNode* first = source.FirstChild();
    if (first != nullptr && first->ToText() != nullptr)
        target.SetText(first->ValueStr());
    for (const TiXmlAttribute* a = source.FirstAttribute(); a != nullptr; a = a->Next())
        target.AddAttribute(a->NameTStr(), a->ValueStr());
    for (const TiXmlElement* c = source.FirstChildElement(); c != nullptr;
         c = c->NextSiblingElement()) {
        auto child = std::make_shared<XMLDocument::XMLElement>(c->ValueStr());
        Fill(*child, *c);
        target.AddElement(child);
    }
}

}  // namespace

// --- XMLAttribute -------------------------------------------------------------

XMLDocument::XMLAttribute::XMLAttribute(const std::string& name, const std::string& value)
    : name(name), value(value) {}

std::string XMLDocument::XMLAttribute::GetString() const {
    std::string out = name;
    out += "=\"";
    AppendEscapedValue(out, value);
    out += '"';
    return out;
}

// --- XMLElement ---------------------------------------------------------------

XMLDocument::XMLElement::XMLElement(const std::string& name) : name_(name) {}

void XMLDocument::XMLElement::AddElement(const XMLElementPtr& child) {
    if (child)
        children_.push_back(child);
}

void XMLDocument::XMLElement::AddAttribute(const XMLAttributePtr& attribute) {
    if (attribute)
        attributes_.push_back(attribute);
}

void XMLDocument::XMLElement::AddAttribute(const std::string& name, const std::string& value) {
    attributes_.push_back(std::make_shared<XMLAttribute>(name, value));
}

XMLDocument::XMLAttributePtr XMLDocument::XMLElement::FindAttribute(const std::string& name) const {
    for (const auto& a : attributes_) {
        if (a->name == name)
            return a;
    }
    return XMLAttributePtr();
}

bool XMLDocument::XMLElement::HasAttribute(const std::string& name) const {
    return FindAttribute(name) != nullptr;
}

std::string XMLDocument::XMLElement::GetString(const std::string& indent) const {
    std::string out;
    WriteTo(out, indent);
    return out;
}

bool XMLDocument::XMLElement::WriteTo(std::string& out, const std::string& indent, int depth) const {
    if (depth > MaxDepth)
        return false;
    out += indent;
    out += '<';
    out += name_;
    for (const auto& a : attributes_) {
        out += ' ';
        out += a->GetString();
    }
    if (text_.empty() && children_.empty()) {
        out += "/>";
        return true;
    }
    out += '>';
    if (!text_.empty())
        AppendEscapedText(out, text_);
    else
        out += '\n';
    bool complete = true;
    const std::string childIndent = indent + kIndentStep;
    for (const auto& child : children_) {
        if (!child->WriteTo(out, childIndent, depth + 1))
            complete = false;
        out += '\n';
    }
    if (text_.empty())
        out += indent;
    out += "</";
    out += name_;
    out += '>';
    return complete;
}

// --- XMLDocument --------------------------------------------------------------

XMLDocument::XMLDocument(const std::string& rootName)
    : root_(std::make_shared<XMLElement>(rootName)), errorId_(0) {}

XMLDocument::~XMLDocument() = default;

bool XMLDocument::Load(const std::string& path) {
    std::string bytes;
    if (!SaveFile::ReadWhole(path, bytes, &errorText_)) {
        errorId_ = TiXmlBase::TIXML_ERROR_OPENING_FILE;
        return false;
    }
    return Parse(NormaliseLineEnds(bytes));
}

bool XMLDocument::Parse(const std::string& text) {
    if (!NestingWithin(text, MaxDepth)) {
        errorId_ = TiXmlBase::TIXML_ERROR;
        errorText_ = "its elements nest deeper than " + std::to_string(MaxDepth) + " levels";
        return false;
    }
    // The reader steps over a multi-byte sequence by the length its lead
    // byte announces, so a text that ends inside one (a damaged file cut off
    // there) would take it past the terminator: it reads a copy followed by
    // more zero bytes than any sequence is long.
    std::string padded;
    padded.reserve(text.size() + kReadPadding);
    padded.assign(text);
    padded.append(kReadPadding, '\0');
    TiXmlDocument doc;
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    errorId_ = doc.ErrorId();
    if (doc.Error() && errorId_ == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        errorText_ = "it holds no element";
        return false;
    }
    if (doc.Error()) {
        errorText_ = "it is not well-formed XML (" + std::string(doc.ErrorDesc());
        if (doc.ErrorRow() > 0)
            errorText_ += ", line " + std::to_string(doc.ErrorRow()) + ", column " +
                          std::to_string(doc.ErrorCol());
        errorText_ += ")";
        return false;
    }
    const TiXmlElement* first = doc.FirstChildElement();
    if (first == nullptr) {
        // Only a declaration or comments: there is no root to read.
        errorId_ = TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
        errorText_ = "it holds no element";
        return false;
    }
    errorText_.clear();
    auto root = std::make_shared<XMLElement>(first->ValueStr());
    Fill(*root, *first);
    root_ = root;
    return true;
}

bool XMLDocument::Save(const std::string& path) const {
    std::string text;
    if (!root_->WriteTo(text, std::string())) {
        SaveFile::ReportFailure(path, "its elements nest too deeply");
        return false;
    }
    // The file is a text file in the Windows convention: CR LF line ends.
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return SaveFile::WriteReplacing(path, bytes);
}

}  // namespace Tessarin
