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

#include <chrono>
#include <thread>

#include "win_internal.h"

namespace {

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

// The box's process ends when the program does, killed or not, and a
// termination signal sent to it alone ends it too (it does not inherit the
// program's way of taking them). A child forked while no box is up is left
// alone.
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

    win32::MessageBoxStarting();
    box = ForkBox();
    kill(box, SIGTERM);
    status = WaitForEnd(box, 10);
    if (status == -1) kill(box, SIGKILL), waitpid(box, nullptr, 0);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "the box ignored its termination signal";
    win32::MessageBoxEnded();

    // No box up: a child keeps the program's handlers and outlives it.
    const pid_t plain = ForkBox();
    kill(plain, SIGTERM);
    EXPECT_EQ(-1, WaitForEnd(plain, 1));
    kill(plain, SIGKILL);
    waitpid(plain, nullptr, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}
