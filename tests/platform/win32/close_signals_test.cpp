// A desktop message box is shown from a child process the backend forks (as
// SDL's does); these tests fork such a child themselves, around the same
// calls the backend makes, without any desktop. The child must end with the
// program and end on a termination signal of its own, and a termination
// signal to the program closes it and becomes the window's close.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "win_internal.h"

namespace {

// A test program started to ignore the hang-up or the interrupt (under nohup,
// or in the background from a script) would not take them as close requests;
// this one takes the close signals as a program started from a terminal
// does.
[[maybe_unused]] const bool kCloseSignalsAsFromATerminal = [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    return true;
}();

// The status of a child once it has ended, waiting at most seconds; -1 when
// it still runs then.
int WaitForEnd(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// A box's process as the backend's box makes one: forked by the thread that
// shows the box, while it is up. It waits to be ended; ForkBox returns once
// it runs.
pid_t ForkBox() {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        for (int i = 0; i < 600; ++i) sleep(1);  // bounded, should nothing end it
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    if (pid > 0 && read(ready[0], &byte, 1) != 1) byte = 0;
    close(ready[0]);
    return pid;
}

}  // namespace

TEST(CloseSignals, ATerminationSignalClosesTheBoxAndBecomesTheWindowsClose) {
    win32::TakeCloseSignal();
    win32::MessageBoxStarting();
    const pid_t box = ForkBox();
    ASSERT_GT(box, 0);
    EXPECT_FALSE(win32::CloseSignalPending());

    raise(SIGTERM);
    const int status = WaitForEnd(box, 10);
    if (status == -1) kill(box, SIGKILL), waitpid(box, nullptr, 0);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status)) << "the box stayed up";
    EXPECT_TRUE(win32::MessageBoxEnded()) << "the box was not told closed by the signal";
    EXPECT_TRUE(win32::CloseSignalPending());
    EXPECT_TRUE(win32::TakeCloseSignal()) << "the program was not asked to close";
    EXPECT_FALSE(win32::CloseSignalPending());

    // Without a signal the box ends as it was answered.
    win32::MessageBoxStarting();
    const pid_t answered = ForkBox();
    kill(answered, SIGKILL);
    EXPECT_NE(-1, WaitForEnd(answered, 10));
    EXPECT_FALSE(win32::MessageBoxEnded());
}

namespace {
std::atomic<long long> g_now{0};
long long TestNow() { return g_now.load(); }
}  // namespace

// Each close signal is a close request, and the signals that come while it
// waits to be taken are that same request (timeout and service managers
// signal the program and then its group, microseconds apart). A request
// taken is done with: a signal long after it is a new one. Only a signal
// after a request has waited untaken for seconds (the program stopped
// pumping its messages) ends the program at once. Run in a child process
// (it ends there) on a clock the test moves.
TEST(CloseSignals, SignalsCloseTogetherAreOneRequestAndOnlyAnUntakenOneEnds) {
    int said[2];
    ASSERT_EQ(0, pipe(said));
    const pid_t program = fork();
    if (program == 0) {
        close(said[0]);
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        win32::InstallCloseSignals();
        win32::SetCloseSignalClock(&TestNow);
        win32::TakeCloseSignal();
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string name = strsignal(signal);
            raise(signal);
            raise(signal);
            g_now += 100;
            raise(signal == SIGHUP ? SIGTERM : SIGHUP);
            check(win32::TakeCloseSignal(), name + ": no close request");
            check(!win32::TakeCloseSignal(), name + ": more than one close request");
            g_now += 60000;
            raise(signal);
            check(win32::TakeCloseSignal(), name + " after a request was taken: no new request");
        }
        raise(SIGTERM);
        g_now += 60000;
        const std::string done = failures + "lived through the repeats\n";
        if (write(said[1], done.data(), done.size()) != ssize_t(done.size())) _exit(2);
        raise(SIGHUP);
        _exit(0);
    }
    close(said[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(said[0]);
    int status = WaitForEnd(program, 60);
    if (status == -1) kill(program, SIGKILL), waitpid(program, nullptr, 0);
    EXPECT_EQ("lived through the repeats\n", text);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP)
        << "a signal after an untaken request did not end the program (status " << status << ")";
}

// A program that takes no request ends however close together the signals
// come: each one that comes while the request waits is that request, and
// does not start its wait again. Signals 2 s apart (each within the 3 s a
// request may wait): the first is the request, the second joins it, and
// the third, 4 s after the first, ends the program. A fresh process.
TEST(CloseSignals, SignalsThatKeepComingEndAProgramThatTakesNoRequest) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            win32::InstallCloseSignals();
            win32::SetCloseSignalClock(&TestNow);
            g_now = 0;
            raise(SIGTERM);
            g_now += 2000;
            raise(SIGINT);
            std::fprintf(stderr, "lived through the second\n");
            g_now += 2000;
            raise(SIGHUP);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGHUP), "lived through the second");
}

// A program started to ignore the hang-up (nohup) or the interrupt (a job a
// script started in the background) goes on ignoring it. A fresh process,
// whose close signals were not taken yet.
TEST(CloseSignals, ASignalTheProgramWasStartedToIgnoreStaysIgnored) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            win32::InstallCloseSignals();
            raise(SIGHUP);
            const bool ignored = !win32::TakeCloseSignal();
            raise(SIGTERM);
            std::exit(ignored && win32::TakeCloseSignal() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The box's process ends when the program does, killed or not, and a
// termination or hang-up signal sent to it alone ends it too (it does not
// inherit the program's way of taking them). A child forked while no box is
// up is left alone.
TEST(CloseSignals, TheBoxsProcessEndsWithTheProgramAndOnItsOwnSignal) {
    // This test process collects what its children leave behind.
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
    win32::InstallCloseSignals();

    int told[2];
    ASSERT_EQ(0, pipe(told));
    const pid_t program = fork();
    if (program == 0) {
        win32::MessageBoxStarting();
        const pid_t box = ForkBox();
        if (write(told[1], &box, sizeof box) != sizeof box) _exit(1);
        for (int i = 0; i < 600; ++i) sleep(1);
        _exit(0);
    }
    close(told[1]);
    pid_t box = -1;
    ASSERT_EQ(ssize_t(sizeof box), read(told[0], &box, sizeof box));
    close(told[0]);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    int status = WaitForEnd(box, 10);
    if (status == -1) kill(box, SIGKILL), waitpid(box, nullptr, 0);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the box outlived the program";

    for (const int signal : {SIGTERM, SIGHUP}) {
        win32::MessageBoxStarting();
        box = ForkBox();
        kill(box, signal);
        status = WaitForEnd(box, 10);
        if (status == -1) kill(box, SIGKILL), waitpid(box, nullptr, 0);
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "the box ignored its " << strsignal(signal) << " signal";
        win32::MessageBoxEnded();
    }

    // No box up: a child keeps the program's handlers and outlives it.
    const pid_t plain = ForkBox();
    kill(plain, SIGTERM);
    EXPECT_EQ(-1, WaitForEnd(plain, 1));
    kill(plain, SIGKILL);
    waitpid(plain, nullptr, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}
