// Termination requests from outside the window: Ctrl+C in the terminal that
// started the program (SIGINT), a termination signal (SIGTERM) and the end of
// that terminal or of the session it ran in (SIGHUP) reach the program as its
// window's close button does, so the program's own exit path runs (its
// settings and players saved, its logs closed).
//
// One request often comes as several signals close together: `timeout` and
// service managers signal the program and then its process group, and a
// closing terminal may add its hang-up to a Ctrl+C. A signal that comes while
// an earlier one waits to be taken is the same request, unless that one has
// waited untaken for kUntakenMs: the program then no longer pumps its
// messages, and the new signal ends it at once, as it would without this.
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
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <new>

#include "platform_internal.h"
#include "win_internal.h"

namespace win32 {

namespace {

// How long a close request may wait untaken before a further signal counts
// as a new request that ends the program at once. A program that pumps its
// messages takes one within a frame; a slow frame of a loaded machine is far
// shorter than this.
constexpr long long kUntakenMs = 3000;

const int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> g_pending{false};
std::atomic<long long> g_pendingSince{0};  // when the request that waits came
std::atomic<bool> g_bySignal{false};
std::atomic<bool> g_installed{false};
std::atomic<CloseSignalClock> g_clock{nullptr};

// Milliseconds of the monotonic clock (safe in a signal handler), or of the
// clock a test put in its place.
long long NowMs() {
    if (const CloseSignalClock clock = g_clock.load()) return clock();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A close request from now on, unless one already waits.
void Request() {
    if (g_pending.load()) return;
    g_pendingSince = NowMs();
    g_pending = true;
}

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

// The close signals are blocked while this runs, so it never interrupts
// itself. A signal that ends the program is raised again with its default
// action, which takes effect as the handler returns.
extern "C" void OnTerminationSignal(int signal) {
    if (g_pending.load() && NowMs() - g_pendingSince.load() >= kUntakenMs) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    Request();
    g_bySignal = true;
    CloseBox();
}

// In every forked child: only the child that the thread showing a box forks
// while the box is up is the box's. The close signals the program takes end
// it again (it inherited the program's handlers, which would keep it on
// screen), it is killed when the program ends, and it says who it is so that
// a signal can close it.
void AfterForkInChild() {
    if (!g_boxUp.load() || !g_share || !pthread_equal(pthread_self(), g_boxThread)) return;
    for (const int signal : kCloseSignals) {
        struct sigaction taken = {};
        if (sigaction(signal, nullptr, &taken) == 0 && taken.sa_handler == &OnTerminationSignal)
            std::signal(signal, SIG_DFL);
    }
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
    for (const int signal : kCloseSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : kCloseSignals) {
        // A signal the program was started to ignore stays ignored: nohup's
        // hang-up, the interrupt of a job a script started in the background.
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void SetCloseSignalClock(CloseSignalClock clock) { g_clock = clock; }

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

void RequestWindowClose() { win32::Request(); }

}  // namespace platform
