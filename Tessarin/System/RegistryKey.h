// One key of the registry under HKEY_CURRENT_USER, opened (and created when
// missing) for reading and writing when the object is made and closed when it
// goes. Reads and writes string values.
#pragma once

#include <windows.h>

#include <string>

class CRegistryKey {
public:
    explicit CRegistryKey(const std::string& path);
    // A key below an opened parent; nothing is opened when the parent is not.
    CRegistryKey(const CRegistryKey& parent, const std::string& subPath);
    ~CRegistryKey();

    bool IsOpened() const { return m_opened; }
    bool IsCreated() const { return m_created; }

    // The value as a text, up to its first zero byte and at most 255 bytes;
    // empty when the key is not open or the value is missing or longer.
    std::string GetString(const std::string& valueName) const;
    // Writes a string value; false when the key is not open or the write fails.
    bool SetString(const std::string& valueName, const std::string& text);

private:
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    void Open(HKEY parent);

    HKEY m_key;          // owned; closed once, by the destructor
    std::string m_path;  // as given
    bool m_opened;
    bool m_created;
};
