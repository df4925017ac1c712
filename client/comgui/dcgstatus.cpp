// Status-line texts by message number, sent as informs to a window or a controller, and the load callback
// that reports a directory load's progress.
#include "client/comgui/dcgstatus.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "common/ba/pathstr.h"
#include "common/nls/nlmsg.h"
#include <cstdio>
#include <cstring>

namespace {

enum : unsigned {
    MSG_AFTER_OPEN = NLMSG(15781),
    MSG_LOAD_COUNT = NLMSG(15782),
    MSG_LOAD_END = NLMSG(15783),
    MSG_READING = NLMSG(15784),
    MSG_FILTERING = NLMSG(15785),
    MSG_LOAD_COUNT_ONE = NLMSG(22500),
};

// Status texts are shorter than a formatted message; the buffers hold any message whole.
constexpr size_t kTextSize = NL_MSG_MAX;

// The message with its inserts, or the placeholder of a number the repository lacks.
template <class... Inserts> void format(char *out, unsigned number, Inserts... inserts)
{
    if (nlsprintf(out, number, inserts...) == 0) snprintf(out, kTextSize, "%s", DGuiUtil::ciGetNLSMessage(number));
}

void spinCursor(vrBool_t on)
{
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(on);
}

// A path shortened for the status line, in its own buffer.
void shortened(const char *path, char *out, size_t size)
{
    snprintf(out, size, "%s", path ? path : "");
    strCompressPathName(out, DCG_STATUS_PATH_LENGTH);
}

void openedText(DcgFileSystemTree *tree, void *node, char *out)
{
    char fs[DCG_FS_SIZE] = "", path[DCG_PATH_SIZE] = "", name[DCG_NAME_SIZE] = "";
    char text[DCG_FS_SIZE + DCG_PATH_SIZE] = "";
    if (tree && node) {
        tree->cgGetFilespacePath(node, bTrue, fs, path, name, nullptr);
        if (fs[0] == '\0') snprintf(text, sizeof text, "%s", tree->cgGetNodeName(node));
        else if (strcmp(fs, "/") == 0) snprintf(text, sizeof text, "%s", path[0] ? path : "/");
        else snprintf(text, sizeof text, "%s%s", fs, path);
    }
    strCompressPathName(text, DCG_STATUS_PATH_LENGTH);
    format(out, MSG_AFTER_OPEN, text);
}

// The text of a custom message; the callers' forms differ only in their target.
template <class Target> void customText(Target *target, MessageType_t type, MessageSpec_t *spec, char *out)
{
    char path[DCG_FS_SIZE + DCG_PATH_SIZE];
    switch (type) {
    case msgTypeLoadEnd:
        spinCursor(bFalse);
        format(out, MSG_LOAD_END);
        return;
    case msgTypeAfterOpen:
        snprintf(
            out, kTextSize, "%s",
            DcgStatusBar::cgMessageAfterOpen(target, static_cast<DcgFileSystemTree *>(spec->pathOrTree), spec->node));
        return;
    case msgTypeLoadCount:
        spinCursor(bTrue);
        shortened(static_cast<char *>(spec->pathOrTree), path, sizeof path);
        format(out, spec->count == 1 ? MSG_LOAD_COUNT_ONE : MSG_LOAD_COUNT, path, static_cast<int>(spec->count));
        return;
    case msgTypeFiltering:
    case msgTypeReading:
        shortened(static_cast<char *>(spec->pathOrTree), path, sizeof path);
        format(out, type == msgTypeFiltering ? MSG_FILTERING : MSG_READING, path);
        return;
    default: format(out, spec ? spec->messageNumber : 0); return;
    }
}

void send(DBaseWindow *window, unsigned short inform, void *data)
{
    if (window) window->ciListenToInforms(inform, data);
}

void send(DcgBaseController *controller, unsigned short inform, void *data)
{
    if (controller) controller->cgListenToInforms(inform, data);
}

template <class Target> void setFilterIndicator(Target *target, DcgFileSystemTree *tree, void *node)
{
    DcgStatusBar::cgUpdateFilterButton(target, tree && node && tree->cgNodeIsFiltered(node) == bTrue ? 1 : 0);
}

} // namespace

char *DcgStatusBar::cgMessageAfterOpen(DcgFileSystemTree *tree, void *node)
{
    static char text[kTextSize];
    openedText(tree, node, text);
    return text;
}

char *DcgStatusBar::cgMessageAfterOpen(DBaseWindow *window, DcgFileSystemTree *tree, void *node)
{
    static char text[kTextSize];
    openedText(tree, node, text);
    setFilterIndicator(window, tree, node);
    return text;
}

char *DcgStatusBar::cgMessageAfterOpen(DcgBaseController *controller, DcgFileSystemTree *tree, void *node)
{
    static char text[kTextSize];
    openedText(tree, node, text);
    setFilterIndicator(controller, tree, node);
    return text;
}

char *DcgStatusBar::cgCustomMessage(DBaseWindow *window, MessageType_t type, MessageSpec_t *spec)
{
    static char text[kTextSize];
    customText(window, type, spec, text);
    send(window, INFORM_STATUS_TEXT, text);
    return text;
}

char *DcgStatusBar::cgCustomMessage(DcgBaseController *controller, MessageType_t type, MessageSpec_t *spec)
{
    static char text[kTextSize];
    customText(controller, type, spec, text);
    send(controller, INFORM_STATUS_TEXT, text);
    return text;
}

void DcgStatusBar::cgUpdateFilterButton(DBaseWindow *window, int on) { send(window, INFORM_FILTER_STATE, &on); }

void DcgStatusBar::cgUpdateFilterButton(DcgBaseController *controller, int on)
{
    send(controller, INFORM_FILTER_STATE, &on);
}

int DcgStatusBar::cgLoadTreeCallback(char *path, int count, void *context)
{
    auto *controller = static_cast<DcgBaseController *>(context);
    static char text[kTextSize];
    if (count > 0 && count % 5 == 0) {
        spinCursor(bTrue);
        char shown[DCG_FS_SIZE + DCG_PATH_SIZE];
        shortened(path, shown, sizeof shown);
        format(text, MSG_LOAD_COUNT, shown, count);
        send(controller, INFORM_STATUS_TEXT, text);
    } else if (count == -1) {
        spinCursor(bFalse);
        format(text, MSG_LOAD_END);
        send(controller, INFORM_STATUS_TEXT, text);
    }
    return 0;
}
