// Shell execution subset (shell32).
#pragma once

#include "windows.h"

// Results of ShellExecuteA at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_NOASSOC 31

// Opens web links only: the verb must be "open" or null and the file an
// http:// or https:// address without blanks or control characters; it is
// handed as one argument to `xdg-open` through posix_spawn, never a shell.
// Anything else is refused with SE_ERR_ACCESSDENIED (other schemes, files) or
// SE_ERR_NOASSOC (other verbs). Headless, the launch is recorded instead of
// run (platform/common/headless.h). Success is a value above 32.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCmd);
