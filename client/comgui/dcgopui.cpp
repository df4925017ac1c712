// The boxes and the window hooks of the operation controllers (dcgopui.h).
#include "client/comgui/dcgopui.h"
#include "client/unx/dpsinit.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "common/com/sessrc.h"
#include "common/nls/nlmsg.h"
#include <cstdarg>
#include <cstring>

namespace {

// Formats message texts, passes each box to one replaceable hook, and holds the table of window
// creation hooks. The dcgBox functions build a string from a message number or take a ready text,
// then return the hook's answer, or 0 when the hook is null. dcgBoxRc first maps a return code to
// its message and may put the connect failure in front of it. showBox is the hook's initial value
// and drops the message number, which a replacement hook can still use to tell boxes apart.
int showBox(int kind, unsigned, const char *text, const char *title) { return msgAlertBoxString(text, kind, title); }

} // namespace

int (*dcgBoxHook)(int kind, unsigned message, const char *text, const char *title) = showBox;
DcgViews dcgViews = {};

DcgPolicyView::~DcgPolicyView() {}
DcgProgressView::~DcgProgressView() {}
DcgFailedView::~DcgFailedView() {}
DcgOperationView::~DcgOperationView() {}
DcgBackupView::~DcgBackupView() {}
DcgArchiveView::~DcgArchiveView() {}
DcgArchiveDeleteView::~DcgArchiveDeleteView() {}
DcgRestoreView::~DcgRestoreView() {}
DcgRetrieveView::~DcgRetrieveView() {}

int dcgBoxMsg(int kind, unsigned message)
{
    char text[NL_MSG_MAX];
    // The four empty strings cover a text with up to four string inserts. When formatting yields
    // 0, the raw text is copied through "%s", so that a percent sign in it is not read as a
    // conversion.
    if (nlsprintf(text, message, "", "", "", "") == 0)
        snprintf(text, sizeof text, "%s", DGuiUtil::ciGetNLSMessage(static_cast<int>(message)));
    return dcgBoxHook ? dcgBoxHook(kind, message, text, nullptr) : 0;
}

int dcgBoxFmt(int kind, unsigned message, ...)
{
    char text[NL_MSG_MAX];
    va_list args;
    va_start(args, message);
    int n = nlvsprintf(text, static_cast<uint16_t>(message), args);
    va_end(args);
    if (n == 0) snprintf(text, sizeof text, "%s", DGuiUtil::ciGetNLSMessage(static_cast<int>(message)));
    return dcgBoxHook ? dcgBoxHook(kind, message, text, nullptr) : 0;
}

int dcgBoxTitled(int kind, unsigned message, unsigned title, ...)
{
    char text[NL_MSG_MAX], heading[NL_MSG_MAX];
    va_list args;
    // The inserts begin after title, the last named parameter; the title's own text gets none.
    va_start(args, title);
    int n = nlvsprintf(text, static_cast<uint16_t>(message), args);
    va_end(args);
    if (n == 0) snprintf(text, sizeof text, "%s", DGuiUtil::ciGetNLSMessage(static_cast<int>(message)));
    snprintf(heading, sizeof heading, "%s", DGuiUtil::ciGetNLSMessage(static_cast<int>(title)));
    return dcgBoxHook ? dcgBoxHook(kind, message, text, heading) : 0;
}

int dcgBoxText(int kind, const char *text, const char *title)
{
    return dcgBoxHook ? dcgBoxHook(kind, 0, text ? text : "", title) : 0;
}

int dcgBoxRc(int rc)
{
    const unsigned message = static_cast<unsigned>(DpsRCMap::ciMap(rc));
    Sess_o *sess = gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr;
    const char *address = nullptr;
    int32_t port = 0;
    // err stays 0 for any other code and without a session, which leads to the plain box.
    const int err = rc == COMM_RC_FAILURE && sess ? sessConnectFailure(sess, &address, &port) : 0;
    if (err == 0) return dcgBoxMsg(MSGBOX_WARNING, message);
    char where[NL_MSG_MAX], text[2 * NL_MSG_MAX];
    if (nlsprintf(where, NLMSG(22470), address ? address : "", static_cast<int>(port), strerror(err)) == 0)
        return dcgBoxMsg(MSGBOX_WARNING, message);
    // Twice NL_MSG_MAX leaves room for where, the newline and a message of up to NL_MSG_MAX - 1
    // characters with its terminator.
    snprintf(text, sizeof text, "%s\n%s", where, DGuiUtil::ciGetNLSMessage(static_cast<int>(message)));
    return dcgBoxHook ? dcgBoxHook(MSGBOX_WARNING, message, text, nullptr) : 0;
}

void dcgSpin(vrBool_t on)
{
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(on);
}
