// Basic Windows types, constants and macros shared by every stand-in header.
// Sizes follow the Windows data model (LONG and DWORD are 32 bits); handles stay
// pointer-sized opaque types.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// DWORD is a fixed 32-bit type rather than unsigned long, which is 64 bits on 64-bit Linux, so
// structures built from it keep their Windows sizes.
typedef uint32_t DWORD;
// LONG is int32_t for the same reason, so the fields of RECT, POINT and SIZE are 32 bits each.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// HRESULT is signed: SUCCEEDED and FAILED below test only the sign, so any code with the top bit
// set counts as a failure.
typedef int32_t HRESULT;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t SIZE_T;
typedef intptr_t SSIZE_T;
typedef unsigned char BOOLEAN;
typedef WORD* LPWORD;
typedef BYTE* PBYTE;
typedef int* LPINT;
typedef LONG* PLONG;
typedef DWORD* PDWORD;
typedef const BYTE* LPCBYTE;
typedef LONG LSTATUS;
typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef DWORD REGSAM;
typedef UINT MMRESULT;
// WCHAR follows the compiler's wchar_t, which on Linux is 32 bits rather than Windows' 16, so
// arrays of it do not have the Windows layout.
typedef wchar_t WCHAR;
// Text is ANSI (Windows-1252 bytes) throughout.
typedef char TCHAR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

// Each handle gets its own struct pointer type, so passing an HDC where an HWND is wanted fails to
// compile; the dummy member only gives the struct a body.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HGLOBAL);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HRGN);
typedef HINSTANCE HMODULE;
// HCURSOR is the same type as HICON, so either passes for the other without a cast.
typedef HICON HCURSOR;
typedef HKEY* PHKEY;
typedef void* HGDIOBJ;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define _stdcall
#define __stdcall

// The longest path a buffer must hold: Linux's limit (PATH_MAX, 4096 bytes
// with the terminating zero), not Windows' 260, so that a path the file system
// takes is never cut to fit a buffer.
#define MAX_PATH 4096
// All bits set, so it differs from the null handle that other functions return on failure.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

// LOWORD and HIWORD take bits 0-15 and 16-31 of the value widened to pointer size:
// MAKELONG(0x1234, 0xABCD) is 0xABCD1234, whose LOWORD is 0x1234 and HIWORD 0xABCD.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// The cast through short sign-extends: an x of -5 packed as 0xFFFB comes back as -5, where LOWORD
// alone would give 65531.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Signed, so a wheel turned towards the user reads as a negative delta.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))

// S_FALSE (1) counts as success as well as S_OK.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Example: severity 1, facility 7 and code 0x57 give 0x80070057, which is E_INVALIDARG below.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)

// right and bottom lie one past the rectangle: PtInRect and the width and height computations
// treat them as exclusive.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// Four fields that add up to 16 bytes with no padding between them.
typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

// A 64-bit count split into two 32-bit halves, the low half first.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

// Shared with the Direct3D 8 stand-in, which guards its own copy the same way.
#ifndef VEILMARK_PALETTEENTRY_DEFINED
#define VEILMARK_PALETTEENTRY_DEFINED
typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;
#endif

// The halves overlay QuadPart; on a little-endian machine LowPart is its low 32 bits, and HighPart
// is signed so the whole value stays signed.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER;
