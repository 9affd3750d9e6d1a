/*
 * Wraps one registry key: either constructor opens or creates its path through Open, below
 * HKEY_CURRENT_USER or below an opened parent, and the destructor closes it. The string accessors
 * do nothing when opening failed.
 */
#include "Tessarin/System/RegistryKey.h"

#include <cstring>

namespace {
const DWORD kValueBufferSize = 255;
}

CRegistryKey::CRegistryKey(const std::string& path)
    : m_key(nullptr), m_path(path), m_opened(false), m_created(false)
{
    Open(HKEY_CURRENT_USER);
}

CRegistryKey::CRegistryKey(const CRegistryKey& parent, const std::string& subPath)
    : m_key(nullptr), m_path(subPath), m_opened(false), m_created(false)
{
    if (parent.m_opened)
        Open(parent.m_key);
}

void CRegistryKey::Open(HKEY parent)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key when it exists and creates it otherwise. On failure every member keeps its
    // constructor value, so the object stays unopened.
    if (RegCreateKeyExA(parent, m_path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return;
    m_key = key;
    m_opened = key != nullptr;
    // The disposition tells a key made by this call from one that was already there.
    m_created = disposition == REG_CREATED_NEW_KEY;
}

CRegistryKey::~CRegistryKey()
{
    if (m_opened)
        RegCloseKey(m_key);
}

std::string CRegistryKey::GetString(const std::string& valueName) const
{
    if (!m_opened)
        return std::string();
    // One byte more than the registry may fill, so that a value that fills
    // the whole buffer without a terminating zero still ends in one.
    char buffer[kValueBufferSize + 1];
    std::memset(buffer, 0, sizeof buffer);
    // The registry is told the buffer is one byte smaller than it is, so the zero-filled last byte
    // is never written.
    DWORD size = kValueBufferSize;
    RegQueryValueExA(m_key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    return std::string(buffer);
}

bool CRegistryKey::SetString(const std::string& valueName, const std::string& text)
{
    if (!m_opened)
        return false;
    // The size passed counts the terminating zero, as REG_SZ values store it.
    return RegSetValueExA(m_key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD(text.size() + 1)) == ERROR_SUCCESS;
}
