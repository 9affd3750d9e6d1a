// Shell folders subset (shell32). Folders map to the desktop's XDG folders and
// are returned in Windows form (backslashes, no trailing separator).
#pragma once

#include <string>

#include "windows.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_COMMON_DOCUMENTS 0x002E
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// CSIDL_APPDATA and CSIDL_LOCAL_APPDATA: $XDG_DATA_HOME (~/.local/share);
// CSIDL_PERSONAL: the XDG documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs,
// else ~/Documents); CSIDL_DESKTOPDIRECTORY: the XDG desktop folder. Linux has
// no folder shared by all users that a game may write: CSIDL_COMMON_APPDATA
// and CSIDL_COMMON_DOCUMENTS fail with E_FAIL, as does any other id. A folder
// that does not exist is created with CSIDL_FLAG_CREATE and is otherwise
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND). The path buffer holds MAX_PATH characters.
HRESULT SHGetFolderPathA(HWND hwnd, int folder, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPathA(HWND hwnd, LPSTR path, int folder, BOOL create);

namespace platform {
// The folder SHGetFolderPathA names for the id, in the same form, whatever
// its length and whether it exists or not (nothing is made); empty for an id
// that names no folder. For naming a folder that SHGetFolderPathA cannot hand
// out: one too long for its buffer, or one that cannot be made.
std::string ShellFolderName(int folder);
}  // namespace platform
