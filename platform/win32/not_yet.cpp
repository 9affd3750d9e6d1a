// Stand-ins not written yet: each reports ERROR_CALL_NOT_IMPLEMENTED and fails.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "clock.h"
#include "platform_internal.h"

namespace { DWORD g_lastError = 0; }
DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD e) { g_lastError = e; }

void OutputDebugStringA(LPCSTR text) { if (text) std::fputs(text, stderr); }
void GetLocalTime(LPSYSTEMTIME /*time*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void GetSystemTime(LPSYSTEMTIME /*time*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
DWORD GetTickCount() { return platform::ClockMs(); }
void Sleep(DWORD ms) { if (platform::IsHeadless()) platform::AdvanceManualClock(ms); else std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
BOOL QueryPerformanceCounter(LARGE_INTEGER* /*count*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL QueryPerformanceFrequency(LARGE_INTEGER* /*frequency*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetModuleFileNameA(HMODULE /*module*/, LPSTR /*fileName*/, DWORD /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HMODULE GetModuleHandleA(LPCSTR /*moduleName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HMODULE LoadLibraryA(LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
FARPROC GetProcAddress(HMODULE /*module*/, LPCSTR /*procName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FreeLibrary(HMODULE /*module*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetVersionExA(LPOSVERSIONINFOA /*info*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
void GlobalMemoryStatus(LPMEMORYSTATUS /*status*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
BOOL GetComputerNameA(LPSTR /*buffer*/, LPDWORD /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int GetLocaleInfoA(LCID /*locale*/, LCTYPE /*type*/, LPSTR /*data*/, int /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS /*status*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE CreateFileA(LPCSTR /*fileName*/, DWORD /*access*/, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/, DWORD /*creation*/, DWORD /*flags*/, HANDLE /*templateFile*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ReadFile(HANDLE /*file*/, LPVOID /*buffer*/, DWORD /*toRead*/, LPDWORD /*read*/, LPOVERLAPPED /*overlapped*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL WriteFile(HANDLE /*file*/, LPCVOID /*buffer*/, DWORD /*toWrite*/, LPDWORD /*written*/, LPOVERLAPPED /*overlapped*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetFileSize(HANDLE /*file*/, LPDWORD /*sizeHigh*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetFileSizeEx(HANDLE /*file*/, LARGE_INTEGER* /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD SetFilePointer(HANDLE /*file*/, LONG /*distance*/, PLONG /*distanceHigh*/, DWORD /*method*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetEndOfFile(HANDLE /*file*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FlushFileBuffers(HANDLE /*file*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CloseHandle(HANDLE /*object*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DeleteFileA(LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CopyFileA(LPCSTR /*existingFile*/, LPCSTR /*newFile*/, BOOL /*failIfExists*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL MoveFileExA(LPCSTR /*existingFile*/, LPCSTR /*newFile*/, DWORD /*flags*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CreateDirectoryA(LPCSTR /*pathName*/, LPSECURITY_ATTRIBUTES /*security*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL RemoveDirectoryA(LPCSTR /*pathName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetFileAttributesA(LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetCurrentDirectoryA(DWORD /*size*/, LPSTR /*buffer*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetCurrentDirectoryA(LPCSTR /*pathName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetShortPathNameA(LPCSTR /*longPath*/, LPSTR /*shortPath*/, DWORD /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE FindFirstFileA(LPCSTR /*fileName*/, LPWIN32_FIND_DATAA /*findData*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FindNextFileA(HANDLE /*findFile*/, LPWIN32_FIND_DATAA /*findData*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FindClose(HANDLE /*findFile*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*security*/, BOOL /*initialOwner*/, LPCSTR /*name*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ReleaseMutex(HANDLE /*mutex*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD WaitForSingleObject(HANDLE /*handle*/, DWORD /*milliseconds*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CreateProcessA(LPCSTR /*applicationName*/, LPSTR /*commandLine*/, LPSECURITY_ATTRIBUTES /*processAttributes*/, LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL /*inheritHandles*/, DWORD /*creationFlags*/, LPVOID /*environment*/, LPCSTR /*currentDirectory*/, LPSTARTUPINFOA /*startupInfo*/, LPPROCESS_INFORMATION /*processInformation*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T /*bytes*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LPVOID GlobalLock(HGLOBAL /*memory*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GlobalUnlock(HGLOBAL /*memory*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
SIZE_T GlobalSize(HGLOBAL /*memory*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HGLOBAL GlobalFree(HGLOBAL /*memory*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetPrivateProfileStringA(LPCSTR /*appName*/, LPCSTR /*keyName*/, LPCSTR /*defaultValue*/, LPSTR /*returnedString*/, DWORD /*size*/, LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
UINT GetPrivateProfileIntA(LPCSTR /*appName*/, LPCSTR /*keyName*/, INT /*defaultValue*/, LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL WritePrivateProfileStringA(LPCSTR /*appName*/, LPCSTR /*keyName*/, LPCSTR /*string*/, LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegCreateKeyExA(HKEY /*key*/, LPCSTR /*subKey*/, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/, REGSAM /*samDesired*/, LPSECURITY_ATTRIBUTES /*security*/, PHKEY /*result*/, LPDWORD /*disposition*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegOpenKeyExA(HKEY /*key*/, LPCSTR /*subKey*/, DWORD /*options*/, REGSAM /*samDesired*/, PHKEY /*result*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegQueryValueExA(HKEY /*key*/, LPCSTR /*valueName*/, LPDWORD /*reserved*/, LPDWORD /*type*/, LPBYTE /*data*/, LPDWORD /*dataSize*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegSetValueExA(HKEY /*key*/, LPCSTR /*valueName*/, DWORD /*reserved*/, DWORD /*type*/, const BYTE* /*data*/, DWORD /*dataSize*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegDeleteValueA(HKEY /*key*/, LPCSTR /*valueName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegCloseKey(HKEY /*key*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
ATOM RegisterClassA(const WNDCLASSA* /*wndClass*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
ATOM RegisterClassExA(const WNDCLASSEXA* /*wndClass*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL UnregisterClassA(LPCSTR /*className*/, HINSTANCE /*instance*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND CreateWindowExA(DWORD /*exStyle*/, LPCSTR /*className*/, LPCSTR /*windowName*/, DWORD /*style*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/, HWND /*parent*/, HMENU /*menu*/, HINSTANCE /*instance*/, LPVOID /*param*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DestroyWindow(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IsWindow(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IsWindowVisible(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IsIconic(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND GetParent(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND GetDesktopWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LONG GetWindowLongA(HWND /*hwnd*/, int /*index*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LONG SetWindowLongA(HWND /*hwnd*/, int /*index*/, LONG /*newLong*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LONG_PTR GetWindowLongPtrA(HWND /*hwnd*/, int /*index*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LONG_PTR SetWindowLongPtrA(HWND /*hwnd*/, int /*index*/, LONG_PTR /*newLong*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetClassLongA(HWND /*hwnd*/, int /*index*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD SetClassLongA(HWND /*hwnd*/, int /*index*/, LONG /*newLong*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
ULONG_PTR GetClassLongPtrA(HWND /*hwnd*/, int /*index*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
ULONG_PTR SetClassLongPtrA(HWND /*hwnd*/, int /*index*/, LONG_PTR /*newLong*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetWindowPos(HWND /*hwnd*/, HWND /*insertAfter*/, int /*x*/, int /*y*/, int /*cx*/, int /*cy*/, UINT /*flags*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL MoveWindow(HWND /*hwnd*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/, BOOL /*repaint*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL AdjustWindowRect(LPRECT /*rect*/, DWORD /*style*/, BOOL /*menu*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL AdjustWindowRectEx(LPRECT /*rect*/, DWORD /*style*/, BOOL /*menu*/, DWORD /*exStyle*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetWindowRect(HWND /*hwnd*/, LPRECT /*rect*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetClientRect(HWND /*hwnd*/, LPRECT /*rect*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ShowWindow(HWND /*hwnd*/, int /*command*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL UpdateWindow(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetWindowTextA(HWND /*hwnd*/, LPCSTR /*text*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int GetWindowTextA(HWND /*hwnd*/, LPSTR /*text*/, int /*maxCount*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int GetSystemMetrics(int /*index*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND SetFocus(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND GetFocus() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND GetActiveWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND GetForegroundWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetForegroundWindow(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL PeekMessageA(LPMSG /*msg*/, HWND /*hwnd*/, UINT /*filterMin*/, UINT /*filterMax*/, UINT /*removeMsg*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetMessageA(LPMSG /*msg*/, HWND /*hwnd*/, UINT /*filterMin*/, UINT /*filterMax*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL TranslateMessage(const MSG* /*msg*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LRESULT DispatchMessageA(const MSG* /*msg*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL PostMessageA(HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LRESULT SendMessageA(HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
void PostQuitMessage(int /*exitCode*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
LRESULT DefWindowProcA(HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LRESULT CallWindowProcA(WNDPROC /*proc*/, HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HDC BeginPaint(HWND /*hwnd*/, LPPAINTSTRUCT /*paint*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL EndPaint(HWND /*hwnd*/, const PAINTSTRUCT* /*paint*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL InvalidateRect(HWND /*hwnd*/, const RECT* /*rect*/, BOOL /*erase*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ValidateRect(HWND /*hwnd*/, const RECT* /*rect*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HDC GetDC(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int ReleaseDC(HWND /*hwnd*/, HDC /*dc*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HGDIOBJ GetStockObject(int /*object*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HBRUSH CreateSolidBrush(COLORREF /*color*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DeleteObject(HGDIOBJ /*object*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int FillRect(HDC /*dc*/, const RECT* /*rect*/, HBRUSH /*brush*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetRect(LPRECT /*rect*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetRectEmpty(LPRECT /*rect*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IsRectEmpty(const RECT* /*rect*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL PtInRect(const RECT* /*rect*/, POINT /*pt*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL OffsetRect(LPRECT /*rect*/, int /*dx*/, int /*dy*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IntersectRect(LPRECT /*dest*/, const RECT* /*a*/, const RECT* /*b*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
SHORT GetKeyState(int /*virtKey*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
SHORT GetAsyncKeyState(int /*virtKey*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetKeyboardState(PBYTE /*keyState*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int ToAscii(UINT /*virtKey*/, UINT /*scanCode*/, const BYTE* /*keyState*/, LPWORD /*chars*/, UINT /*flags*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
UINT MapVirtualKeyA(UINT /*code*/, UINT /*mapType*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND SetCapture(HWND /*hwnd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ReleaseCapture() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND GetCapture() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetCursorPos(LPPOINT /*point*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetCursorPos(int /*x*/, int /*y*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ClientToScreen(HWND /*hwnd*/, LPPOINT /*point*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ScreenToClient(HWND /*hwnd*/, LPPOINT /*point*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HWND WindowFromPoint(POINT /*point*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
UINT GetDoubleClickTime() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HCURSOR LoadCursorA(HINSTANCE /*instance*/, LPCSTR /*cursorName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HCURSOR LoadCursorFromFileA(LPCSTR /*fileName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HCURSOR CreateCursor(HINSTANCE /*instance*/, int /*xHotSpot*/, int /*yHotSpot*/, int /*width*/, int /*height*/, const VOID* /*andPlane*/, const VOID* /*xorPlane*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DestroyCursor(HCURSOR /*cursor*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HCURSOR SetCursor(HCURSOR /*cursor*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HCURSOR GetCursor() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int ShowCursor(BOOL /*show*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HICON LoadIconA(HINSTANCE /*instance*/, LPCSTR /*iconName*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DestroyIcon(HICON /*icon*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HHOOK SetWindowsHookExA(int /*idHook*/, HOOKPROC /*proc*/, HINSTANCE /*module*/, DWORD /*threadId*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL UnhookWindowsHookEx(HHOOK /*hook*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LRESULT CallNextHookEx(HHOOK /*hook*/, int /*code*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
UINT SendInput(UINT /*count*/, LPINPUT /*inputs*/, int /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int MessageBoxA(HWND /*owner*/, LPCSTR /*text*/, LPCSTR /*caption*/, UINT /*type*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL OpenClipboard(HWND /*owner*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CloseClipboard() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL EmptyClipboard() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IsClipboardFormatAvailable(UINT /*format*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE GetClipboardData(UINT /*format*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE SetClipboardData(UINT /*format*/, HANDLE /*data*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL EnumDisplaySettingsA(LPCSTR /*deviceName*/, DWORD /*modeNum*/, LPDEVMODEA /*devMode*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SystemParametersInfoA(UINT /*action*/, UINT /*param*/, PVOID /*data*/, UINT /*winIni*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD timeGetTime() { return platform::ClockMs(); }
MMRESULT timeBeginPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT timeEndPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT timeGetDevCaps(LPTIMECAPS /*caps*/, UINT /*size*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HINSTANCE ShellExecuteA(HWND /*hwnd*/, LPCSTR /*operation*/, LPCSTR /*file*/, LPCSTR /*parameters*/, LPCSTR /*directory*/, INT /*showCmd*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HRESULT SHGetFolderPathA(HWND /*hwnd*/, int /*folder*/, HANDLE /*token*/, DWORD /*flags*/, LPSTR /*path*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SHGetSpecialFolderPathA(HWND /*hwnd*/, LPSTR /*path*/, int /*folder*/, BOOL /*create*/) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
