// vrkc, the command-line backup client: one command from the command line, or a loop of commands typed at
// the prompt or read from macro files. Everything is in the vrkclc library; the exit status is the return code
// of the last command, mapped by the table of clutil.h.
#include "client/comclc/clcmain.h"
#include "client/comclc/clsignon.h"
#include "client/comclc/clutil.h"
#include "common/sch/sched.h"
#include <cstdint>

// The session layer's sign-on hook: vrkc asks at the terminal.
int gsLoginCallback(uint16_t code, void *record) { return clcLoginCallback(code, record); }

int main(int argc, char **argv)
{
    // While the scheduler waits for the server's contact, an interrupt is acted on at once.
    schedSetWaitHook(clUtInterruptWhileWaiting);
    return clUtExitStatus(vrcmain(argc, argv));
}
