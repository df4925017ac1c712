// Test support for the window client's test hook (VRK_UITEST): the private directory the socket must live in,
// the "tree" request, and the answer parsed into one record per widget with lookups by name path, class and
// label. The client side needs no X connection; while it waits for the answer it calls the caller's pump, so
// that an application running in the test's own process can serve the request.
#pragma once
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace vrktest {

struct UiWidget {
    std::string shell, path, cls;
    int x = 0, y = 0, width = 0, height = 0;
    bool managed = false, visible = false, sensitive = false;
    std::map<std::string, std::string> fields; // every field, the last of a repeated key
    std::vector<std::string> rows;

    // A field's value, "" when the widget has none.
    std::string get(const std::string &key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? "" : it->second;
    }
    bool has(const std::string &key) const { return fields.count(key) != 0; }
    std::string label() const { return get("label"); }
    std::string value() const { return get("value"); }
    // The last element of the name path.
    std::string name() const { return path.substr(path.rfind('/') + 1); }
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

class UiTree {
public:
    std::vector<UiWidget> widgets;
    bool complete = false; // the answer ended with its "end" line

    // The widgets whose name path ends with the given tail ("form/button1" matches ".../form/button1").
    std::vector<const UiWidget *> byPath(const std::string &tail) const
    {
        std::vector<const UiWidget *> found;
        for (const UiWidget &w : widgets)
            if (w.path == tail ||
                (w.path.size() > tail.size() && w.path.compare(w.path.size() - tail.size(), tail.size(), tail) == 0 &&
                 w.path[w.path.size() - tail.size() - 1] == '/'))
                found.push_back(&w);
        return found;
    }
    const UiWidget *first(const std::string &tail) const
    {
        auto found = byPath(tail);
        return found.empty() ? nullptr : found.front();
    }
    std::vector<const UiWidget *> byClass(const std::string &cls) const
    {
        std::vector<const UiWidget *> found;
        for (const UiWidget &w : widgets)
            if (w.cls == cls) found.push_back(&w);
        return found;
    }
    // The first visible widget showing that label.
    const UiWidget *withLabel(const std::string &label) const
    {
        for (const UiWidget &w : widgets)
            if (w.visible && w.has("label") && w.label() == label) return &w;
        return nullptr;
    }

    static std::string unescape(const std::string &s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        }
        return out;
    }

    static UiTree parse(const std::string &text)
    {
        UiTree tree;
        size_t start = 0;
        bool header = false;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) break;
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!header) {
                header = line == "vrk-ui-tree 1";
                if (!header) return tree;
                continue;
            }
            if (line == "end") {
                tree.complete = true;
                break;
            }
            UiWidget w;
            size_t from = 0;
            while (from <= line.size()) {
                size_t tab = line.find('\t', from);
                if (tab == std::string::npos) tab = line.size();
                std::string item = line.substr(from, tab - from);
                from = tab + 1;
                size_t eq = item.find('=');
                if (eq == std::string::npos) continue;
                std::string key = item.substr(0, eq), value = unescape(item.substr(eq + 1));
                if (key == "row") w.rows.push_back(value);
                w.fields[key] = value;
            }
            w.shell = w.get("shell");
            w.path = w.get("path");
            w.cls = w.get("class");
            w.x = atoi(w.get("x").c_str());
            w.y = atoi(w.get("y").c_str());
            w.width = atoi(w.get("w").c_str());
            w.height = atoi(w.get("h").c_str());
            w.managed = w.get("managed") == "1";
            w.visible = w.get("visible") == "1";
            w.sensitive = w.get("sensitive") == "1";
            tree.widgets.push_back(std::move(w));
        }
        return tree;
    }
};

// A directory that the hook accepts for its socket: the user's own, mode 0700. -> the socket path in it.
inline std::string uiHookSocketIn(const std::string &dir)
{
    std::string hookDir = dir + "/uihook";
    mkdir(hookDir.c_str(), 0700);
    chmod(hookDir.c_str(), 0700);
    return hookDir + "/socket";
}

// Sends a request to the hook and returns the raw answer ("" when no answer came within the time).
inline std::string uiHookRequest(const std::string &socketPath, const std::string &request,
                                 const std::function<void()> &pump = nullptr, long timeoutMs = 10000)
{
    auto now = [] {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000 + t.tv_nsec / 1000000;
    };
    long end = now() + timeoutMs;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return "";
    strcpy(address.sun_path, socketPath.c_str());
    int fd = -1;
    // The program may not listen yet: try again until the time is up.
    while (fd < 0 && now() < end) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return "";
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 || errno == EINPROGRESS) break;
        close(fd);
        fd = -1;
        if (pump) pump();
        usleep(20000);
    }
    if (fd < 0) return "";
    // The request goes out before the first pump: an application in this process reads it as soon as it
    // accepts the connection.
    std::string line = request + "\n";
    size_t sent = 0;
    ssize_t first = send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    if (first > 0) sent = static_cast<size_t>(first);
    std::string answer;
    bool closed = false;
    while (!closed && now() < end) {
        if (pump) pump();
        pollfd p{fd, static_cast<short>(POLLIN | (sent < line.size() ? POLLOUT : 0)), 0};
        if (poll(&p, 1, pump ? 5 : 100) <= 0) continue;
        if ((p.revents & POLLOUT) && sent < line.size()) {
            ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<size_t>(n);
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[8192];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) answer.append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EAGAIN) closed = true;
        }
    }
    close(fd);
    return answer;
}

// For a dialog that has just popped up: asks find (which fills a tree and answers the widget, or null, polling
// at most the milliseconds given) again until the widget is sensitive and stands where it stood a moment before;
// the window manager may still be placing the dialog, and a click at its first position would miss. Three
// seconds at most -> the widget as last seen, in t.
template <typename Find> const UiWidget *settledWidget(UiTree &t, Find find, long firstMs, long againMs)
{
    const UiWidget *w = find(t, firstMs);
    int lastX = -1, lastY = -1;
    for (int tries = 0; w && tries < 30; ++tries) {
        if (w->sensitive && w->centreX() == lastX && w->centreY() == lastY) break;
        lastX = w->centreX();
        lastY = w->centreY();
        usleep(100000);
        UiTree next;
        // A moved tree keeps its widgets where they are.
        if (const UiWidget *again = find(next, againMs)) {
            t = std::move(next);
            w = again;
        }
    }
    return w;
}

inline UiTree uiTree(const std::string &socketPath, const std::function<void()> &pump = nullptr, long timeoutMs = 10000)
{
    return UiTree::parse(uiHookRequest(socketPath, "tree", pump, timeoutMs));
}

} // namespace vrktest
