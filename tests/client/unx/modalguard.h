// A watch over the child process that answers a modal call as a user would. The child holds the write end of a
// pipe; the modal loop of the test's process sees the pipe close when the child ends. If the modal call is still
// waiting a little later, the child missed a step: the test fails at once naming the child's status, and the
// newest window on the screen is closed the way a user closes it (or with its last button), until the modal
// call returns.
#pragma once
#include <gtest/gtest.h>
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motdialog.h"
#include "tests/client/unx/motif/guitest.h"
#include "tests/support/xsession.h"
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace wintest {

class ModalGuard {
public:
    // Time the modal call has to return after the child ended with 0, and after it ended with anything else.
    static constexpr unsigned long kGraceAfterSuccessMs = 8000;
    static constexpr unsigned long kGraceAfterFailureMs = 500;
    // Close requests, one per period, before the test gives up on the modal call and ends the process.
    static constexpr int kCloseAttempts = 20;
    static constexpr unsigned long kClosePeriodMs = 500;
    // Longest wait for a child that is still running when the modal call has returned.
    static constexpr long kChildWaitMs = 30000;

    explicit ModalGuard(MotifApplication *application) : app(application)
    {
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
        // Programs the child starts do not keep the pipe open after it ends.
        if (fds[1] >= 0) fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    }
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;
    ~ModalGuard() { stopWatching(); }

    // In the child, right after the fork.
    void inChild()
    {
        if (fds[0] >= 0) close(fds[0]);
        fds[0] = -1;
    }
    // In the parent, right after the fork, before the modal call.
    void watch(pid_t childPid)
    {
        child = childPid;
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
        if (app && fds[0] >= 0)
            inputId = XtAppAddInput(app->applicationContext, fds[0], reinterpret_cast<XtPointer>(XtInputReadMask),
                                    childEnded, this);
    }
    // After the modal call: the child's exit status (-1 when it did not exit by itself).
    int finish()
    {
        stopWatching();
        if (!reaped && child > 0) {
            const long end = vrktest::monotonicMs() + kChildWaitMs;
            while (!reaped && vrktest::monotonicMs() < end) {
                pid_t got = waitpid(child, &status, WNOHANG);
                if (got == child || (got < 0 && errno != EINTR)) reaped = true;
                else {
                    // The child may still ask the test hook, which answers from this process's events.
                    vrktest::pumpApplication(app);
                    usleep(20000);
                }
            }
            if (!reaped) {
                ADD_FAILURE() << "the user's steps were still running " << kChildWaitMs / 1000
                              << " s after the modal call returned; stopped";
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                reaped = true;
                return -1;
            }
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    MotifApplication *app;
    int fds[2] = {-1, -1};
    pid_t child = -1;
    int status = 0;
    bool reaped = false;
    XtInputId inputId = 0;
    XtIntervalId timerId = 0;
    int attempts = 0;

    void stopWatching()
    {
        if (inputId) XtRemoveInput(inputId);
        inputId = 0;
        if (timerId) XtRemoveTimeOut(timerId);
        timerId = 0;
        for (int &fd : fds) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
    static void childEnded(XtPointer data, int *, XtInputId *)
    {
        auto *g = static_cast<ModalGuard *>(data);
        char byte;
        if (read(g->fds[0], &byte, 1) > 0) return; // the child never writes; only its end counts
        XtRemoveInput(g->inputId);
        g->inputId = 0;
        if (waitpid(g->child, &g->status, 0) == g->child) g->reaped = true;
        const bool ok = g->reaped && WIFEXITED(g->status) && WEXITSTATUS(g->status) == 0;
        g->timerId = XtAppAddTimeOut(g->app->applicationContext, ok ? kGraceAfterSuccessMs : kGraceAfterFailureMs,
                                     stillWaiting, g);
    }
    static void stillWaiting(XtPointer data, XtIntervalId *)
    {
        auto *g = static_cast<ModalGuard *>(data);
        g->timerId = 0;
        const int code = g->reaped && WIFEXITED(g->status) ? WEXITSTATUS(g->status) : -1;
        if (g->attempts == 0)
            ADD_FAILURE() << "the user's steps ended with status " << code
                          << " while the modal call was still waiting: a step was missed; closing the dialog";
        if (++g->attempts > kCloseAttempts) {
            fprintf(stderr, "the modal call did not return after its dialog was closed (steps' status %d)\n", code);
            fflush(stderr);
            std::_Exit(1);
        }
        g->closeNewestWindow();
        g->timerId = XtAppAddTimeOut(g->app->applicationContext, kClosePeriodMs, stillWaiting, g);
    }
    // WM_DELETE_WINDOW to the newest registered window on the screen, as the window manager sends it; from the
    // third attempt on, for a window that does not close on that request (a message box), its last button.
    void closeNewestWindow()
    {
        Display *display = app->display;
        for (int i = app->shellCount - 1; i >= 0; --i) {
            auto *dialog = static_cast<MotifDialogShell *>(app->shellList[i]);
            Widget shell = dialog ? dialog->getShell() : nullptr;
            if (!shell || !XtIsRealized(shell)) continue;
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, XtWindow(shell), &a) || a.map_state != IsViewable) continue;
            MotifDialogBoxActionArea *row = dialog->getActionArea();
            if (attempts > 2 && row && row->count > 0 && row->buttons[row->count - 1]) {
                XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
                XtCallCallbacks(row->buttons[row->count - 1]->getWidget(), XmNactivateCallback, &cbs);
                // The modal loop looks at its flag again only after an event.
                vrktest::wakeEventLoop(app);
                return;
            }
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = XtWindow(shell);
            e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, XtWindow(shell), False, NoEventMask, &e);
            XFlush(display);
            return;
        }
    }
};

} // namespace wintest
