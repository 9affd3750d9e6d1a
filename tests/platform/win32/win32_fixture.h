// Shared fixture of the Windows stand-in tests: headless, a clean stand-in,
// a window whose procedure records every message, and a scratch folder.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "headless.h"

namespace win32test {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

// Records the message, then lets the default procedure handle it; WM_DESTROY
// ends the program's loop as a normal window procedure does.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().push_back({hwnd, message, wParam, lParam});
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class Win32Test : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Enable();
        Log().clear();
        char pattern[] = "/tmp/veilmark-win32-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override {
        platform::headless::Reset();
        std::string command = "rm -rf '" + scratch_ + "'";
        (void)std::system(command.c_str());
    }

    // A visible window of a fresh class.
    HWND MakeWindow(UINT classStyle = 0, DWORD style = WS_POPUP | WS_VISIBLE, int x = 0, int y = 0, int width = 640,
                    int height = 480) {
        WNDCLASSA wc{};
        wc.style = classStyle;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "TestClass";
        UnregisterClassA("TestClass", nullptr);
        RegisterClassA(&wc);
        return CreateWindowExA(0, "TestClass", "Test", style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
    }

    // Dispatches every waiting message; returns false when WM_QUIT came.
    bool Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            DispatchMessageA(&msg);
        }
        return true;
    }

    // The logged messages of the given kinds, in order.
    std::vector<Logged> Only(std::initializer_list<UINT> kinds) {
        std::vector<Logged> out;
        for (const Logged& l : Log()) {
            for (UINT k : kinds) {
                if (l.message == k) out.push_back(l);
            }
        }
        return out;
    }

    std::string scratch_;
};

}  // namespace win32test
