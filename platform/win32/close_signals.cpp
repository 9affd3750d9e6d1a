// Termination requests from outside the window: Ctrl+C in the terminal that
// started the program (SIGINT) and a termination signal (SIGTERM) reach the
// program as its window's close button does, so the program's own exit path
// runs (its settings and players saved, its logs closed). A second signal
// before the message loop took the first (a program that no longer pumps its
// messages) ends it at once, as it would without this.
//
// A desktop message box is shown by a child process that SDL forks, while the
// program waits for it. That child belongs to the program: it ends with it
// (killed or not, it never stays on screen alone), it ends when the program
// is already gone by the time it starts, and a termination signal that
// reaches the program closes it as its close button would, so the program
// goes on to its exit path instead of waiting for a click.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <new>

#include "platform_internal.h"
#include "win_internal.h"

namespace win32 {

namespace {

std::atomic<bool> g_pending{false};
std::atomic<bool> g_bySignal{false};
std::atomic<bool> g_installed{false};

// What the program and its box's process share: a page mapped before the box
// forks, so both see the same one.
struct BoxShare {
    std::atomic<int> child{0};    // the box's process, once it runs
    std::atomic<int> closing{0};  // a termination signal asked the box to close
};
BoxShare* g_share = nullptr;
std::atomic<bool> g_boxUp{false};
pthread_t g_boxThread;
pid_t g_boxParent = 0;

// Closes a box that is up (only what a signal handler may do): the box's
// process, once it has said who it is, is ended; one that has not yet will
// see the flag and end by itself.
void CloseBox() {
    if (!g_boxUp.load() || !g_share) return;
    g_share->closing.store(1);
    const int child = g_share->child.load();
    if (child > 0) kill(child, SIGKILL);
}

extern "C" void OnTerminationSignal(int signal) {
    if (g_pending.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_bySignal = true;
    CloseBox();
}

// In every forked child: only the child that the thread showing a box forks
// while the box is up is the box's. The termination signals end it again
// (it inherited the program's handlers, which would keep it on screen), it
// is killed when the program ends, and it says who it is so that a signal
// can close it.
void AfterForkInChild() {
    if (!g_boxUp.load() || !g_share || !pthread_equal(pthread_self(), g_boxThread)) return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above took effect.
    if (getppid() != g_boxParent) _exit(1);
    g_share->child.store(getpid());
    if (g_share->closing.load()) _exit(1);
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
    g_bySignal = false;
    return g_pending.exchange(false);
}

bool CloseSignalPending() { return g_bySignal.load(); }

void MessageBoxStarting() {
    InstallCloseSignals();
    static const bool forkHandled = pthread_atfork(nullptr, nullptr, &AfterForkInChild) == 0;
    (void)forkHandled;
    if (!g_share) {
        void* page = mmap(nullptr, sizeof(BoxShare), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) g_share = new (page) BoxShare();
    }
    if (g_share) {
        g_share->child = 0;
        g_share->closing = 0;
    }
    g_boxThread = pthread_self();
    g_boxParent = getpid();
    g_boxUp = true;
}

bool MessageBoxEnded() {
    g_boxUp = false;
    if (g_share) g_share->child = 0;
    return g_bySignal.load();
}

}  // namespace win32

namespace platform {

void RequestWindowClose() { win32::g_pending = true; }

}  // namespace platform
