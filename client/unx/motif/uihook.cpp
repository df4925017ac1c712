// The test hook of the window client: a private listening socket served through the application context, and
// the widget tree text it answers with. Nothing here changes a widget.
#include "client/unx/motif/uihook.h"
#include "client/unx/motif/motapp.h"
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Describer {
    MotifUiHookDescriber fn;
    void *data;
};

struct HookState {
    MotifApplication *app = nullptr;
    int listenFd = -1;
    XtInputId input = 0;
    std::string path;
    std::map<Pixmap, std::string> icons;
    std::set<Widget> secrets;
    std::map<Widget, Describer> describers;
};

HookState *hook = nullptr;

constexpr int kRequestWaitMs = 2000;
constexpr int kSendTimeoutSeconds = 5;

// The directory must be the user's own and closed to everybody else, and not reached through a link.
bool privateDirectory(const std::string &socketPath)
{
    size_t slash = socketPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : socketPath.substr(0, slash);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
}

void escapeInto(std::string &out, const char *text)
{
    for (const char *p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += *p; break;
        }
    }
}

void field(std::string &line, const char *key, const char *value)
{
    line += '\t';
    line += key;
    line += '=';
    escapeInto(line, value);
}

void field(std::string &line, const char *key, long value) { field(line, key, std::to_string(value).c_str()); }

void emitField(void *sink, const char *key, const char *value)
{
    if (key) field(*static_cast<std::string *>(sink), key, value);
}

std::string compoundText(XmString s)
{
    if (!s) return "";
    char *text = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

Widget shellOf(Widget w)
{
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

std::string namePath(Widget w)
{
    std::string path;
    for (; w; w = XtParent(w)) path = std::string(XtName(w)) + (path.empty() ? "" : "/") + path;
    return path;
}

struct Place {
    int x = 0, y = 0;
    bool visible = false;
};

// Root position and whether the widget can be seen: windowed widgets ask the server, gadgets take their
// parent's place and offset.
Place placeOf(Widget w, Display *display)
{
    Place p;
    if (XtIsWidget(w)) {
        if (!XtIsRealized(w)) return p;
        Window child;
        XTranslateCoordinates(display, XtWindow(w), DefaultRootWindow(display), 0, 0, &p.x, &p.y, &child);
        XWindowAttributes attributes;
        p.visible = XGetWindowAttributes(display, XtWindow(w), &attributes) && attributes.map_state == IsViewable;
        return p;
    }
    Widget parent = XtParent(w);
    if (!parent) return p;
    Place outer = placeOf(parent, display);
    Position x = 0, y = 0;
    XtVaGetValues(w, XtNx, &x, XtNy, &y, nullptr);
    p.x = outer.x + x;
    p.y = outer.y + y;
    p.visible = outer.visible && XtIsManaged(w);
    return p;
}

void describeLabel(std::string &line, Widget w)
{
    unsigned char type = XmSTRING;
    XmString label = nullptr;
    Pixmap pixmap = XmUNSPECIFIED_PIXMAP;
    KeySym mnemonic = NoSymbol;
    XtVaGetValues(w, XmNlabelType, &type, XmNlabelString, &label, XmNlabelPixmap, &pixmap, XmNmnemonic, &mnemonic,
                  nullptr);
    if (type == XmPIXMAP) {
        auto known = hook->icons.find(pixmap);
        if (known != hook->icons.end()) field(line, "icon", known->second.c_str());
        else if (pixmap != XmUNSPECIFIED_PIXMAP && pixmap != None)
            field(line, "icon", ("pixmap:" + std::to_string(pixmap)).c_str());
    } else {
        field(line, "label", compoundText(label).c_str());
    }
    XmStringFree(label);
    if (mnemonic != NoSymbol && mnemonic != XK_VoidSymbol) {
        const char *name = XKeysymToString(mnemonic);
        if (name) field(line, "mnemonic", name);
    }
}

void describeText(std::string &line, Widget w)
{
    char *text = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string value = text ? text : "";
    XtFree(text);
    if (hook->secrets.count(w)) value.assign(value.size(), '*');
    field(line, "value", value.c_str());
}

void describeList(std::string &line, Widget w)
{
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(w, XmNitems, &items, XmNitemCount, &count, nullptr);
    for (int i = 0; i < count; ++i) field(line, "row", compoundText(items[i]).c_str());
    int *positions = nullptr;
    int selected = 0;
    if (XmListGetSelectedPos(w, &positions, &selected)) {
        std::string list;
        for (int i = 0; i < selected; ++i) list += (i ? "," : "") + std::to_string(positions[i] - 1);
        field(line, "selected", list.c_str());
        XtFree(reinterpret_cast<char *>(positions));
    }
}

void describe(std::string &out, Widget w, Display *display)
{
    std::string line;
    Widget shell = shellOf(w);
    line += "shell=";
    escapeInto(line, shell ? XtName(shell) : "");
    field(line, "path", namePath(w).c_str());
    field(line, "class", XtClass(w)->core_class.class_name);
    Place place = placeOf(w, display);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    field(line, "x", place.x);
    field(line, "y", place.y);
    field(line, "w", width);
    field(line, "h", height);
    field(line, "managed", XtIsManaged(w) ? 1 : 0);
    field(line, "visible", place.visible ? 1 : 0);
    field(line, "sensitive", XtIsSensitive(w) ? 1 : 0);
    if (XtIsShell(w)) {
        char *title = nullptr;
        if (XtIsWMShell(w)) XtVaGetValues(w, XtNtitle, &title, nullptr);
        if (title) field(line, "title", title);
    }
    if (XmIsLabel(w) || XmIsLabelGadget(w)) describeLabel(line, w);
    if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w)) {
        unsigned char set = 0;
        XtVaGetValues(w, XmNset, &set, nullptr);
        field(line, "value", set ? 1 : 0);
    } else if (XmIsTextField(w) || XmIsText(w)) {
        describeText(line, w);
    } else if (XmIsList(w)) {
        describeList(line, w);
    } else if (XmIsScale(w) || XmIsScrollBar(w)) {
        int value = 0;
        XtVaGetValues(w, XmNvalue, &value, nullptr);
        field(line, "value", value);
    } else if (XmIsRowColumn(w)) {
        unsigned char type = 0;
        Widget history = nullptr;
        XtVaGetValues(w, XmNrowColumnType, &type, XmNmenuHistory, &history, nullptr);
        if (type == XmMENU_OPTION && history) {
            XmString label = nullptr;
            XtVaGetValues(history, XmNlabelString, &label, nullptr);
            field(line, "value", compoundText(label).c_str());
            XmStringFree(label);
        }
    }
    auto own = hook->describers.find(w);
    if (own != hook->describers.end()) own->second.fn(w, own->second.data, emitField, &line);
    out += line;
    out += '\n';
}

void walk(std::string &out, Widget w, Display *display)
{
    if (!w || w->core.being_destroyed) return;
    describe(out, w, display);
    if (XtIsComposite(w)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XtNchildren, &children, XtNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) walk(out, children[i], display);
    }
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; ++i) walk(out, w->core.popup_list[i], display);
}

void answer(MotifApplication *app, int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) return;
    timeval sendLimit{kSendTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::string request;
    char c;
    while (request.size() < 64) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kRequestWaitMs) <= 0) return;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') break;
        request += c;
    }
    if (!request.empty() && request.back() == '\r') request.pop_back();
    std::string reply;
    if (request == "tree") {
        char *text = MotifUiHookTreeText(app);
        reply = text ? text : "";
        XtFree(text);
    } else {
        reply = "error unknown request\n";
    }
    const char *p = reply.data();
    size_t left = reply.size();
    while (left > 0) {
        ssize_t sent = send(fd, p, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;
        p += sent;
        left -= static_cast<size_t>(sent);
    }
}

void acceptCB(XtPointer clientData, int *fd, XtInputId *)
{
    int client = accept4(*fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    answer(static_cast<MotifApplication *>(clientData), client);
    close(client);
}

} // namespace

void MotifUiHookServe()
{
    if (!hook) return;
    // A few waiting requests at most, so that a busy peer cannot hold up the work that called.
    for (int served = 0; served < 4; ++served) {
        pollfd p{hook->listenFd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
        int client = accept4(hook->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return;
        // The request is read with its own bounded waits.
        int flags = fcntl(client, F_GETFL);
        if (flags >= 0) fcntl(client, F_SETFL, flags & ~O_NONBLOCK);
        answer(hook->app, client);
        close(client);
    }
}

int MotifUiHookStart(MotifApplication *app)
{
    if (hook || !app) return hook ? 1 : 0;
    const char *path = getenv("VRK_UITEST");
    if (!path || !*path) return 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!MotifUiHookPrivatePath(path)) {
        fprintf(stderr, "VRK_UITEST: %s is not in a private directory of this user; the test hook stays off\n", path);
        return 0;
    }
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return 0;
        unlink(path);
    }
    strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || chmod(path, 0600) != 0 ||
        listen(fd, 4) != 0) {
        close(fd);
        return 0;
    }
    hook = new HookState;
    if (!hook) {
        close(fd);
        unlink(path);
        return 0;
    }
    hook->app = app;
    hook->listenFd = fd;
    hook->path = path;
    hook->input = XtAppAddInput(app->applicationContext, fd, reinterpret_cast<XtPointer>(XtInputReadMask), acceptCB,
                                app);
    return 1;
}

void MotifUiHookStop(MotifApplication *app)
{
    if (!hook || hook->app != app) return;
    XtRemoveInput(hook->input);
    close(hook->listenFd);
    unlink(hook->path.c_str());
    delete hook;
    hook = nullptr;
}

int MotifUiHookPrivatePath(const char *socketPath)
{
    sockaddr_un address;
    if (!socketPath || !*socketPath || strlen(socketPath) >= sizeof address.sun_path) return 0;
    return privateDirectory(socketPath) ? 1 : 0;
}

int MotifUiHookActive() { return hook ? 1 : 0; }

void MotifUiHookNoteIcon(Pixmap pixmap, const char *iconName)
{
    if (hook && pixmap) hook->icons[pixmap] = iconName ? iconName : "";
}

// A destroyed widget's entries go with it, so that a later widget at the same address starts clean.
static void forgetWidget(Widget w, XtPointer, XtPointer)
{
    if (!hook) return;
    hook->secrets.erase(w);
    hook->describers.erase(w);
}

static void watchDestroy(Widget w)
{
    if (!hook->secrets.count(w) && !hook->describers.count(w))
        XtAddCallback(w, XtNdestroyCallback, forgetWidget, nullptr);
}

void MotifUiHookMarkSecret(Widget w)
{
    if (!hook || !w) return;
    watchDestroy(w);
    hook->secrets.insert(w);
}

void MotifUiHookSetDescriber(Widget w, MotifUiHookDescriber describer, void *data)
{
    if (!hook || !w) return;
    if (describer) {
        watchDestroy(w);
        hook->describers[w] = {describer, data};
    } else hook->describers.erase(w);
}

char *MotifUiHookTreeText(MotifApplication *app)
{
    if (!hook || !app) return nullptr;
    std::string out = "vrk-ui-tree 1\n";
    walk(out, app->toplevelWidget, app->display);
    out += "end\n";
    char *text = XtMalloc(static_cast<Cardinal>(out.size() + 1));
    memcpy(text, out.c_str(), out.size() + 1);
    return text;
}
