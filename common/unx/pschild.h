// Child-process reaper: one SIGCHLD handler for every kind of child the client starts (schedule commands, the
// trusted agent, the status helper). It reaps only the process ids registered with it, one waitpid each, so a
// child that some other code waits for keeps its exit status for that code.
#pragma once
#include <sys/types.h>

// Called once a registered child has ended, with the wait status it left (-1 when someone else had already
// collected it). It usually runs inside the signal handler: use async-signal-safe code only.
typedef void (*psChildExit_t)(pid_t pid, int status, void *arg);

// Number of children that can be registered at the same time.
constexpr int PS_CHILD_SLOTS = 32;

// Installs the reaper as the process's SIGCHLD handler (empty mask, no stop notices) -> the sigaction result.
int psChildInstallHandler();

// Registers a child; onExit may be null when nobody needs the status. A child that has already ended is
// collected at once (its callback runs before this returns), so registering right after fork is race-free.
// -> 0; 109 for a pid of 0 or less; 102 when every slot is taken.
int psChildRegister(pid_t pid, psChildExit_t onExit, void *arg);

// Forgets a child without collecting it -> 0, or 104 when it was not registered.
int psChildUnregister(pid_t pid);

// The SIGCHLD handler itself: collects every registered child that has ended. Keeps errno unchanged.
void psChildSignal(int signal);
