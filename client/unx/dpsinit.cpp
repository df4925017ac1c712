// Signals, the interrupt watch on the event loop, the help set-up and the return-code mapping of start-up.
#include "client/unx/dpsinit.h"
#include "client/comclc/clutil.h"
#include "client/comgui/dcgrcmap.h"
#include "client/comgui/dcgviews.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dbackwin.h"
#include "client/unx/dbytree.h"
#include "client/unx/destim.h"
#include "client/unx/dfsdel.h"
#include "client/unx/dpolicy.h"
#include "client/unx/dprogview.h"
#include "client/unx/dprompts.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motapp.h"
#include "common/mem/mempool.h"
#include <csignal>
#include <initializer_list>

namespace {

// Xt takes timeouts in milliseconds, so a signal noted just after a check waits up to about 200
// ms, plus the run time of whatever callback is active.
constexpr unsigned long kInterruptWatchMs = 200;

void watchInterrupts(XtPointer clientData, XtIntervalId *)
{
    // A safe point: no verb, no heap operation and no message is half done here.
    clUtCheckInterrupt();
    auto *app = static_cast<MotifApplication *>(clientData);
    // An Xt timeout fires once, so each run registers the next. Doing it after the check means no
    // second check is queued while an interrupt's shut-down runs.
    XtAppAddTimeOut(app->applicationContext, kInterruptWatchMs, watchInterrupts, app);
}

// The windows and prompts that the controllers open through their creation hooks, all of them here.
void installDialogViews()
{
    DInstallLocalTreeWindows();
    DInstallServerTreeWindows();
    DInstallProgressViews();
    dcgViews.doRestartable = DRestartableDialog::ciDoRestartable;
    dcgViews.doEstimationDialog = DEstimationDialog::ciDoEstimationDialog;
    dcgViews.doMountPrompt = DMountPromptDialog::ciDoMountPrompt;
    dcgViews.doFilespaceDelete = DFilespaceDeleteDialog::ciDoFilespaceDelete;
    dcgViews.createPolicyInfo = [](MotifComponent *parent, MotifComponent *second) -> DcgPolicyView * {
        return DPolicyInfo::ciCreatePolicyInfo(parent, second);
    };
    // The window is deleted through a DcgPolicyView pointer, so that type needs a virtual
    // destructor for the derived window to be destroyed whole.
    dcgViews.destroyPolicyInfo = [](DcgPolicyView *window) { delete window; };
    dcgViews.doFileExists = [](const char *name, const char *localPath, const char *localDate, const char *localSize,
                               const char *serverPath, const char *serverDate, const char *serverSize, int variant,
                               MotifComponent *supervisor, MotifComponent *owner) {
        // Only the value 1 selects bTrue; 0, 2 or anything else gives bFalse.
        return DFileExistsDialog::ciDoFileExists(name, localPath, localDate, localSize, serverPath, serverDate,
                                                 serverSize, variant == 1 ? bTrue : bFalse, supervisor, owner);
    };
}

} // namespace

int unxPreInitialize(int *, char ***, void (*handler)(int))
{
    // The action is registered before the first signal is caught, so a signal that arrives
    // straight afterwards already finds its handler.
    clUtSetInterruptAction(handler, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM}) clUtCatchSignal(sig);
    // With SIGPIPE ignored, a write to a closed connection fails with EPIPE instead of ending the
    // process; with SIGXFSZ ignored, a write past the file size limit fails with EFBIG.
    for (int sig : {SIGPIPE, SIGUSR1, SIGXFSZ}) pkInstallSignalHandler(sig, SIG_IGN);
    return 0;
}

void unxWatchInterrupts(MotifApplication *app)
{
    // Call this once per application, because each call starts its own endless chain of timeouts.
    // A null application starts none.
    if (app) XtAppAddTimeOut(app->applicationContext, kInterruptWatchMs, watchInterrupts, app);
}

int DpsAppInitAndCleanup::ciPreInitialize()
{
    gSoup.help = new DNoCdeHelp("%s/vrkhelp", "");
    installDialogViews();
    return 0;
}

int DpsAppInitAndCleanup::ciPostInitialize()
{
    if (gSoup.help) gSoup.help->cgReInitialize();
    return 0;
}

// The cast keeps the low 16 bits, so a mapped value of 65541 would come out as 5.
unsigned short DpsRCMap::ciMap(int rc) { return static_cast<unsigned short>(DcgRCMap::cgMap(rc)); }
