// Termination requests from outside the window: Ctrl+C in the terminal that
// started the program (SIGINT) and a termination signal (SIGTERM) reach the
// program as its window's close button does, so the program's own exit path
// runs (its settings and players saved, its logs closed). A second signal
// before the message loop took the first (a program that no longer pumps its
// messages) ends it at once, as it would without this.
#include <atomic>
#include <csignal>

#include "platform_internal.h"
#include "win_internal.h"

namespace win32 {

namespace {

std::atomic<bool> g_pending{false};
std::atomic<bool> g_installed{false};

extern "C" void OnTerminationSignal(int signal) {
    if (g_pending.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

void InstallCloseSignals() {
    if (g_installed.exchange(true)) return;
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeCloseSignal() {
    return g_pending.exchange(false);
}

}  // namespace win32

namespace platform {

void RequestWindowClose() { win32::g_pending = true; }

}  // namespace platform
