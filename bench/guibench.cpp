// The window client beside the command line on one tree of small files (make bench-gui): a backup and a restore
// of the tree by vrkc, and the same through the windows of vrk under Xvfb with mwm, driven as a user drives it
// (xdotool clicks, the UI hook read for what the windows show), each against a fresh loopback test server.
//
// Per repetition both clients run in turn, the first one changing every repetition. For vrkc the time is its
// whole run; for vrk it runs from the click on Backup (or on Restore in the destination dialog) until the result
// box maps, the program already signed on: the bench's own connection to the X server notes every window that
// maps, and the hook is asked then and twice a second whether the box is there (each answer costs the program
// some milliseconds). A watched backup and restore afterwards asks the hook ten times a second: how often the
// progress window's figures had changed since the last look, from the first look with new figures to the last
// (its updates per second, up to the ten a second the looks can see; before the first object and after the last
// there is nothing new to show), and the longest time between two looks with new figures. For every answer of the hook the bench notes how long it took. A last run presses Stop once
// the progress window counts a tenth of the tree, and measures how long the window takes to show the stop and
// the run to end. Every restore is compared with the tree by diff -r. Prints the medians, the ratios and the
// goals; ends with 1 when a step failed.
//
// Environment: VRK_GUI_FILES files (default 20000) of 0 to 4 KiB in VRK_GUI_DIRS directories (default 100),
// VRK_GUI_REPEAT repetitions (default 3), VRK_GUI_TMP where the temporary directory goes (default $TMPDIR or
// /tmp). The build directory is the one this program sits in.
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include "tests/support/uitree.h"
#include "tests/support/xsession.h"
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vrktest::monotonicMs;
using vrktest::UiTree;
using vrktest::UiWidget;

constexpr long kStepLimitMs = 600000;
// The timed runs look at the windows through the hook twice a second, the watched runs ten times.
constexpr long kTimedLookMs = 500, kWatchedLookMs = 100;

std::string buildDir()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
}

long envNumber(const char *name, long fallback)
{
    const char *v = getenv(name);
    if (!v || !*v) return fallback;
    char *end = nullptr;
    long n = strtol(v, &end, 10);
    if (*end || n < 1) {
        fprintf(stderr, "guibench: %s must be a positive whole number, not '%s'\n", name, v);
        exit(2);
    }
    return n;
}

double median(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// FILES files of 0 to 4 KiB dealt in turn to DIRS directories below dir/top, half text, half random bytes.
bool makeTree(const std::string &dir, long files, long dirs)
{
    std::mt19937_64 rng(51);
    static const char *kWords[] = {"backup", "restore", "server", "client", "node", "file", "space", "the"};
    std::error_code ec;
    for (long d = 0; d < dirs; ++d) fs::create_directories(dir + "/top/d" + std::to_string(d), ec);
    if (ec) return false;
    std::string data;
    for (long i = 0; i < files; ++i) {
        size_t size = rng() % 4097;
        data.clear();
        if (i % 2) {
            while (data.size() < size) data += std::string(kWords[rng() % 8]) + (rng() % 12 ? " " : "\n");
            data.resize(size);
        } else {
            for (size_t k = 0; k < size; ++k) data += static_cast<char>(rng());
        }
        std::string path = dir + "/top/d" + std::to_string(i % dirs) + "/f" + std::to_string(i);
        if (!vrktest::writeFile(path, data.data(), data.size())) return false;
    }
    return true;
}

// User and system CPU seconds of a running process.
double cpuOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = atof(f.c_str());
        if (i == 15) {
            stime = atof(f.c_str());
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Step {
    bool ok = false;
    double seconds = 0, cpu = 0;
    std::vector<double> hookMs;               // each answer of the hook during the step
    std::vector<std::pair<long, bool>> looks; // each periodic look at the progress window: when, new figures
    std::string why, box;                     // why it failed; the text of the result box
};

class Bench {
public:
    long files = envNumber("VRK_GUI_FILES", 20000), dirs = envNumber("VRK_GUI_DIRS", 100);
    int repeat = static_cast<int>(envNumber("VRK_GUI_REPEAT", 3));
    std::string build = buildDir(), base, tree, ref, client, hookSocket;
    testserver::TestServer server;
    vrktest::XSession *session = nullptr;
    Display *watch = nullptr; // the bench's own connection, told of every window that maps
    pid_t vrk = -1;

    explicit Bench(const std::string &tmp) : base(tmp), tree(tmp + "/tree"), ref(tmp + "/ref"), client(tmp + "/client")
    {
    }
    ~Bench() { stopVrk(); }

    bool prepare()
    {
        std::error_code ec;
        fs::create_directories(client + "/en_US", ec);
        fs::copy_file(build + "/nls-numbered/vrcameng.txt", client + "/vrcameng.txt", ec);
        for (const char *f : {"vrkhelp.key", "vrkhelp.text"})
            if (!ec) fs::copy_file(build + "/en_US/" + f, client + "/en_US/" + f, ec);
        if (ec) {
            fprintf(stderr, "guibench: the build's message repository or help files are missing: %s\n",
                    ec.message().c_str());
            return false;
        }
        hookSocket = vrktest::uiHookSocketIn(client);
        printf("guibench: writing %ld files in %ld directories\n", files, dirs);
        fflush(stdout);
        return makeTree(ref, files, dirs);
    }

    // A fresh server and the option files that name it; the tree in place.
    bool freshServer()
    {
        std::error_code ec;
        fs::remove_all(tree, ec);
        fs::create_directories(tree, ec);
        if (vrktest::runProgram({"cp", "-a", ref + "/top", tree + "/top"}, "", "") != 0) return false;
        if (!server.startNameable(testserver::kNodeWithPolicy)) return false;
        std::ofstream(client + "/vrk.sys") << "SERVERNAME srv1\n   COMMMETHOD TCPIP\n   TCPSERVERADDRESS 127.0.0.1\n"
                                           << "   TCPPORT " << server.port() << "\n   NODENAME node1\n"
                                           << "   PASSWORDACCESS PROMPT\n   PASSWORDDIR " << client << "\n"
                                           << "   VIRTUALMOUNTPOINT " << tree << "\n";
        std::ofstream(client + "/vrk.opt") << "SERVERNAME srv1\n";
        return true;
    }

    void clientEnvironment() const
    {
        setenv("HOME", client.c_str(), 1);
        setenv("VRK_DIR", client.c_str(), 1);
        setenv("VRK_CONFIG", (client + "/vrk.opt").c_str(), 1);
        setenv("VRK_LOG", client.c_str(), 1);
        setenv("LANG", "C", 1);
        setenv("LC_ALL", "C", 1);
    }

    bool sameTree(Step &s)
    {
        if (vrktest::runProgram({"diff", "-r", ref + "/top", tree + "/top"}, "", "") == 0) return true;
        s.ok = false;
        s.why = "the restored tree differs";
        return false;
    }

    // ---- vrkc

    Step vrkc(const std::vector<std::string> &words)
    {
        Step s;
        const long start = monotonicMs();
        pid_t pid = fork();
        if (pid == 0) {
            clientEnvironment();
            if (chdir(client.c_str()) != 0) _exit(126);
            int out = open((client + "/vrkc.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<std::string> argv = {build + "/programs/vrkc"};
            argv.insert(argv.end(), words.begin(), words.end());
            argv.push_back("-password=secret1");
            std::vector<char *> args;
            for (std::string &a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        rusage use{};
        if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return s;
        s.seconds = (monotonicMs() - start) / 1000.0;
        s.cpu = use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!s.ok) s.why = "vrkc ended with status " + std::to_string(WEXITSTATUS(status));
        return s;
    }

    void vrkcRun(Step &backup, Step &restore)
    {
        if (!freshServer()) {
            backup.why = "the test server did not start";
            return;
        }
        backup = vrkc({"incremental", tree});
        if (!backup.ok) return;
        std::error_code ec;
        fs::remove_all(tree + "/top", ec);
        restore = vrkc({"restore", tree + "/top/*", "-subdir=yes"});
        if (restore.ok) sameTree(restore);
    }

    // ---- vrk

    void stopVrk()
    {
        if (vrk <= 0) return;
        kill(vrk, SIGKILL);
        waitpid(vrk, nullptr, 0);
        vrk = -1;
    }

    bool startVrk()
    {
        vrk = fork();
        if (vrk == 0) {
            clientEnvironment();
            setenv("VRK_UITEST", hookSocket.c_str(), 1);
            setenv("DISPLAY", session->display().c_str(), 1);
            setenv("XAUTHORITY", session->authority().c_str(), 1);
            if (chdir(client.c_str()) != 0) _exit(126);
            int out = open((client + "/vrk.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            std::string path = build + "/programs/vrk";
            std::vector<std::string> argv = {path, "-xrm", "*fontList: fixed", "-PASSWORD=secret1"};
            std::vector<char *> args;
            for (std::string &a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return vrk > 0;
    }

    bool running() { return vrk > 0 && waitpid(vrk, nullptr, WNOHANG) == 0; }

    // The visible widget of a window with that title that the match accepts, polled for.
    template <typename Match> const UiWidget *waitIn(UiTree &t, const std::string &title, Match match, long ms = 60000)
    {
        const long end = monotonicMs() + ms;
        do {
            t = vrktest::uiTree(hookSocket, nullptr, 5000);
            std::set<std::string> shells;
            for (const UiWidget &w : t.widgets)
                if (w.visible && w.get("title") == title) shells.insert(w.shell);
            for (const UiWidget &w : t.widgets)
                if (shells.count(w.shell) && w.visible && match(w)) return &w;
            usleep(50000);
        } while (monotonicMs() < end && running());
        return nullptr;
    }
    // Waits until the widget stands still and is sensitive (mwm may still be placing its window), then clicks.
    template <typename Match> bool clickSettled(const std::string &title, Match match)
    {
        UiTree t;
        const UiWidget *w = vrktest::settledWidget(
            t, [&](UiTree &tr, long ms) { return waitIn(tr, title, match, ms); }, 60000, 2000);
        if (!w) return false;
        bool ok = session->click(w->centreX(), w->centreY());
        usleep(150000);
        return ok;
    }
    bool clickField(const UiWidget &w, const std::string &key)
    {
        const std::string xy = w.get(key);
        const size_t comma = xy.find(',');
        if (comma == std::string::npos) return false;
        bool ok = session->click(std::stoi(xy.substr(0, comma)), std::stoi(xy.substr(comma + 1)));
        usleep(150000);
        return ok;
    }
    // The tree view of the window with the title once a row shows the name -> its row, or -1.
    int treeRow(const std::string &title, const std::string &name, UiWidget &view, long ms = 60000)
    {
        auto shows = [&](const std::string &r) { return r == name || r == "/" + name; };
        UiTree t;
        const UiWidget *found = waitIn(
            t, title,
            [&](const UiWidget &w) { return w.has("select.0") && std::any_of(w.rows.begin(), w.rows.end(), shows); },
            ms);
        if (!found) return -1;
        view = *found;
        return static_cast<int>(std::find_if(view.rows.begin(), view.rows.end(), shows) - view.rows.begin());
    }
    // Opens the row's folder until the child row shows (the window may be busy at the first click) and
    // selects the child.
    bool openAndSelect(const std::string &title, const std::string &parent, const std::string &child)
    {
        UiWidget view;
        int row = treeRow(title, parent, view);
        if (row < 0) return false;
        int at = -1;
        for (int attempt = 0; attempt < 3 && at < 0; ++attempt) {
            if (!clickField(view, "expand." + std::to_string(row))) return false;
            UiWidget opened;
            at = treeRow(title, child, opened, 15000);
            if (at >= 0) view = opened;
            else if ((row = treeRow(title, parent, view)) < 0) return false;
        }
        return at >= 0 && clickField(view, "select." + std::to_string(at));
    }
    const UiWidget *mainWindow(UiTree &t)
    {
        return waitIn(t, "[15322]", [](const UiWidget &w) { return w.label() == "[15324]"; });
    }

    // From the click that started the run until its result box, looking at the progress window meanwhile;
    // the box's OK pressed at the end.
    // The run ends when its result box maps: each window that maps is noted at once on the bench's own
    // connection to the server (which costs the program nothing) and the hook then asked whether it is the box.
    void watchRun(Step &s, const std::string &progressTitle, long startedAt, double cpuAtStart, long lookMs)
    {
        std::string lastFigures;
        const long end = startedAt + kStepLimitMs;
        long nextLook = startedAt, lastMap = -1;
        while (monotonicMs() < end && running()) {
            if (!XPending(watch)) {
                const long left = nextLook - monotonicMs();
                pollfd p{ConnectionNumber(watch), POLLIN, 0};
                if (left > 0) poll(&p, 1, static_cast<int>(left));
            }
            bool mapped = false;
            while (XPending(watch)) {
                XEvent e;
                XNextEvent(watch, &e);
                if (e.type == MapNotify) {
                    lastMap = monotonicMs();
                    mapped = true;
                }
            }
            const bool periodic = monotonicMs() >= nextLook;
            if (!mapped && !periodic) continue;
            const long asked = monotonicMs();
            if (periodic) nextLook = asked + lookMs;
            UiTree t = vrktest::uiTree(hookSocket, nullptr, 5000);
            const long answered = monotonicMs();
            if (!t.complete) continue;
            s.hookMs.push_back(static_cast<double>(answered - asked));
            const UiWidget *ok = nullptr;
            std::string figures;
            bool progress = false;
            for (const UiWidget &w : t.widgets) {
                if (!w.visible) continue;
                if (w.get("title") == progressTitle) progress = true;
                if (w.cls == "XmPushButton" && w.label() == "[15641]") ok = &w;
                const std::string n = w.name();
                if (n == "inspected" || n == "backedUp" || n == "restored" || n == "transferBytes" ||
                    n == "elapsedTime")
                    figures += w.label() + "|";
            }
            if (ok) {
                s.seconds = ((lastMap > startedAt ? lastMap : answered) - startedAt) / 1000.0;
                s.cpu = cpuOf(vrk) - cpuAtStart;
                for (const UiWidget &w : t.widgets)
                    if (w.shell == ok->shell && w.cls == "XmLabel" && w.path.find("/message/") != std::string::npos)
                        s.box += w.label();
                // Whether the run did its work shows in the restored tree, which is compared.
                s.ok = true;
                usleep(300000);
                UiTree later = vrktest::uiTree(hookSocket, nullptr, 5000);
                const UiWidget *again = nullptr;
                for (const UiWidget &w : later.widgets)
                    if (w.visible && w.cls == "XmPushButton" && w.label() == "[15641]") again = &w;
                if (!again || !session->click(again->centreX(), again->centreY())) {
                    s.ok = false;
                    s.why = "the result box's OK could not be pressed";
                }
                return;
            }
            if (progress && periodic) {
                s.looks.emplace_back(answered, figures != lastFigures);
                lastFigures = figures;
            }
        }
        s.why = running() ? "no result box within the time" : "vrk ended";
    }

    // A fresh server, vrk started and its backup window showing the tree's file space selected -> the Backup
    // button, or null with *why set (and vrk stopped).
    const UiWidget *readyToBackUp(UiTree &t, std::string *why)
    {
        const char *failedAt = !freshServer()   ? "the test server did not start"
                               : !startVrk()    ? "vrk could not be started"
                               : !mainWindow(t) ? "no main window"
                               : !clickSettled("[15322]",
                                               [](const UiWidget &w) {
                                                   return w.name() == "res30001" && w.cls == "XmPushButton";
                                               })
                                   ? "the main window's Backup"
                               : !openAndSelect("[15287]", "[15127]", tree) ? "the backup window's tree"
                                                                            : nullptr;
        const UiWidget *run = failedAt ? nullptr : waitIn(t, "[15287]", [](const UiWidget &w) {
            return w.name() == "res20005" && w.sensitive;
        });
        if (!run) {
            *why = std::string(failedAt ? failedAt : "the backup window's Backup") + ": " +
                   vrktest::readText(client + "/vrk.out");
            stopVrk();
        }
        return run;
    }

    void vrkRun(Step &backup, Step &restore, long lookMs)
    {
        UiTree t;
        const UiWidget *run = readyToBackUp(t, &backup.why);
        if (!run) return;
        const double cpu = cpuOf(vrk);
        if (!session->click(run->centreX(), run->centreY())) backup.why = "Backup could not be pressed";
        else watchRun(backup, "[15170]", monotonicMs(), cpu, lookMs);
        // Restore: the directory top of the file space, to its place.
        std::error_code ec;
        fs::remove_all(tree + "/top", ec);
        const char *failedAt =
            !backup.ok ? "no backup"
            : !clickSettled("[15170]",
                            [](const UiWidget &w) { return w.cls == "XmPushButton" && w.label() == "[15021]"; })
                ? "the progress window's Close"
            : !mainWindow(t) ? "the main window did not come back"
            : !clickSettled("[15322]",
                            [](const UiWidget &w) { return w.name() == "res30003" && w.cls == "XmPushButton"; })
                ? "the main window's Restore"
            : !openAndSelect("[15490]", tree, "top") ? "the restore window's tree"
            : !clickSettled("[15490]", [](const UiWidget &w) { return w.name() == "res21002" && w.sensitive; })
                ? "the restore window's Restore"
                : nullptr;
        // The destination dialog has just popped up: its button is clicked once it stands still.
        auto destination = [](const UiWidget &w) { return w.cls == "XmPushButton" && w.label() == "[15501]"; };
        const UiWidget *go = nullptr;
        if (!failedAt && waitIn(t, "[15500]", destination)) {
            usleep(300000);
            go = waitIn(t, "[15500]", destination);
        }
        const double restoreCpu = vrk > 0 ? cpuOf(vrk) : 0;
        if (!failedAt && (!go || !session->click(go->centreX(), go->centreY())))
            failedAt = "the destination dialog could not be answered";
        if (failedAt) restore.why = failedAt;
        else watchRun(restore, "[15564]", monotonicMs(), restoreCpu, lookMs);
        if (restore.ok) sameTree(restore);
        stopVrk();
    }

    // A backup stopped once the progress window counts a tenth of the tree: how long from the click (xdotool's
    // start included) until the window shows that it stops (Stop relabelled or greyed), and until the run has
    // ended; *sent: the objects the server was sent.
    bool stopRun(double *shown, double *ended, long *sent, std::string *why)
    {
        UiTree t;
        const UiWidget *run = readyToBackUp(t, why);
        if (!run || !session->click(run->centreX(), run->centreY())) {
            if (run) *why = "Backup could not be pressed";
            stopVrk();
            return false;
        }
        const UiWidget *stop = waitIn(
            t, "[15170]",
            [&](const UiWidget &w) {
                if (w.name() != "inspected") return false;
                std::string digits;
                for (char c : w.label())
                    if (isdigit(static_cast<unsigned char>(c))) digits += c;
                return !digits.empty() && atol(digits.c_str()) >= files / 10;
            },
            kStepLimitMs);
        if (stop)
            stop = waitIn(t, "[15170]", [](const UiWidget &w) {
                return w.name() == "res20218" && w.sensitive && w.label() == "[15156]";
            });
        const long pressed = monotonicMs();
        if (!stop || !session->click(stop->centreX(), stop->centreY())) {
            *why = "Stop could not be pressed at " + std::to_string(files / 10) + " objects";
            stopVrk();
            return false;
        }
        *shown = *ended = NAN;
        while (monotonicMs() < pressed + 60000 && running() && std::isnan(*ended)) {
            UiTree now = vrktest::uiTree(hookSocket, nullptr, 5000);
            const long at = monotonicMs();
            for (const UiWidget &w : now.widgets) {
                if (!w.visible) continue;
                if (std::isnan(*shown) && w.name() == "res20218" && (!w.sensitive || w.label() != "[15156]"))
                    *shown = (at - pressed) / 1000.0;
                if ((w.cls == "XmPushButton" && w.label() == "[15641]") ||
                    (w.name() == "res20218" && w.label() == "[15021]"))
                    *ended = (at - pressed) / 1000.0;
            }
            if (!std::isnan(*ended) && std::isnan(*shown)) *shown = *ended;
            usleep(20000);
        }
        stopVrk();
        *sent = 0;
        for (const std::string &l : server.verbLog())
            if (l.find(" in ") != std::string::npos && l.find("BackIns") != std::string::npos) ++*sent;
        if (std::isnan(*ended)) *why = "the stopped run did not end within a minute";
        return !std::isnan(*ended);
    }
};

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    for (const char *program : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/mwm", "/usr/bin/diff"})
        if (access(program, X_OK) != 0) {
            fprintf(stderr, "guibench: %s is missing (tools/install-deps)\n", program);
            return 1;
        }
    const char *tmpBase = getenv("VRK_GUI_TMP");
    if (tmpBase && *tmpBase) setenv("TMPDIR", tmpBase, 1);
    vrktest::TempDir tmp;
    if (!tmp.ok()) return 1;
    Bench b(tmp.file("b"));
    for (const char *p : {"/programs/vrk", "/programs/vrkc", "/tools/testsrv/vrktestsrv"})
        if (access((b.build + p).c_str(), X_OK) != 0) {
            fprintf(stderr, "guibench: %s%s is missing (make bench-build)\n", b.build.c_str(), p);
            return 1;
        }
    vrktest::XSession session;
    if (!session.ok()) {
        fprintf(stderr, "guibench: no X session: %s\n", session.problem().c_str());
        return 1;
    }
    b.session = &session;
    b.watch = session.openDisplay();
    if (!b.watch) {
        fprintf(stderr, "guibench: cannot open the X session's display\n");
        return 1;
    }
    XSelectInput(b.watch, DefaultRootWindow(b.watch), SubstructureNotifyMask);
    if (!b.prepare()) return 1;

    std::vector<Step> results[4]; // vrkc backup, vrkc restore, vrk backup, vrk restore
    bool failed = false;
    for (int rep = 0; rep < b.repeat; ++rep) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool window = (turn + rep) % 2 == 1;
            Step backup, restore;
            if (window) b.vrkRun(backup, restore, kTimedLookMs);
            else b.vrkcRun(backup, restore);
            const char *who = window ? "vrk " : "vrkc";
            for (const Step *s : {&backup, &restore}) {
                const char *what = s == &backup ? "backup " : "restore";
                if (s->ok)
                    printf("guibench: %d %s %s %7.2f s, %6.2f s CPU%s%s\n", rep + 1, who, what, s->seconds, s->cpu,
                           s->box.empty() ? "" : "; the result box: ", s->box.c_str());
                else {
                    printf("guibench: %d %s %s failed: %s\n", rep + 1, who, what, s->why.c_str());
                    failed = true;
                }
            }
            fflush(stdout);
            results[window ? 2 : 0].push_back(backup);
            results[window ? 3 : 1].push_back(restore);
        }
    }
    // The watched run: the progress window looked at ten times a second.
    Step watched[2];
    b.vrkRun(watched[0], watched[1], kWatchedLookMs);
    for (const Step &s : watched)
        if (!s.ok) {
            printf("guibench: the watched %s failed: %s\n", &s == watched ? "backup" : "restore", s.why.c_str());
            failed = true;
        }
    double stopShown = NAN, stopEnded = NAN;
    long stopSent = 0;
    std::string why;
    if (!b.stopRun(&stopShown, &stopEnded, &stopSent, &why)) {
        printf("guibench: the stop run failed: %s\n", why.c_str());
        failed = true;
    }
    b.server.stop();

    auto column = [&](int i, double Step::*field) {
        std::vector<double> v;
        for (const Step &s : results[i])
            if (s.ok) v.push_back(s.*field);
        return median(v);
    };
    printf("\nguibench: %ld files in %ld directories, medians of %d runs\n", b.files, b.dirs, b.repeat);
    printf("| step | vrkc s | vrkc CPU s | vrk s | vrk CPU s | vrk/vrkc | progress updates a second (looks with new "
           "figures), longest without | hook answer median / max ms |\n|---|---|---|---|---|---|---|---|\n");
    double ratio[2], rate[2];
    // The looks from the first with new figures to the last: how many saw new ones, and the longest gap.
    auto updates = [](const Step &w, int *looks, int *changed, long *longest) {
        *looks = *changed = 0;
        *longest = 0;
        long first = -1, last = -1, previous = -1;
        for (const auto &[at, fresh] : w.looks)
            if (fresh) {
                if (first < 0) first = at;
                last = at;
            }
        for (const auto &[at, fresh] : w.looks) {
            if (first < 0 || at < first || at > last) continue;
            ++*looks;
            if (!fresh) continue;
            ++*changed;
            if (previous >= 0) *longest = std::max(*longest, at - previous);
            previous = at;
        }
    };
    for (int step = 0; step < 2; ++step) {
        std::vector<double> hook;
        for (const Step &s : results[2 + step]) hook.insert(hook.end(), s.hookMs.begin(), s.hookMs.end());
        hook.insert(hook.end(), watched[step].hookMs.begin(), watched[step].hookMs.end());
        const Step &w = watched[step];
        ratio[step] = column(2 + step, &Step::seconds) / column(step, &Step::seconds);
        int looks = 0, changed = 0;
        long longest = 0;
        updates(w, &looks, &changed, &longest);
        rate[step] = looks ? 1000.0 / kWatchedLookMs * changed / looks : NAN;
        printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2fx | %.1f (%d of %d), %.2f s | %.0f / %.0f |\n",
               step ? "restore" : "backup", column(step, &Step::seconds), column(step, &Step::cpu),
               column(2 + step, &Step::seconds), column(2 + step, &Step::cpu), ratio[step], rate[step], changed, looks,
               longest / 1000.0, median(hook), hook.empty() ? NAN : *std::max_element(hook.begin(), hook.end()));
    }
    printf("| Stop pressed at a tenth | | | shown after %.2f s, the run ended after %.2f s (%ld of %ld objects "
           "sent) | | | | |\n\n",
           stopShown, stopEnded, stopSent, b.files);
    auto goal = [&](const char *what, bool met, double value, const char *unit) {
        printf("guibench: goal %-52s %6.2f%s  %s\n", what, value, unit, met ? "met" : "NOT MET");
    };
    goal("backup through the windows within 1.5x of vrkc", ratio[0] <= 1.5, ratio[0], "x");
    goal("restore through the windows within 1.5x of vrkc", ratio[1] <= 1.5, ratio[1], "x");
    goal("backup progress updating several times a second", rate[0] >= 3, rate[0], "/s");
    goal("restore progress updating several times a second", rate[1] >= 3, rate[1], "/s");
    goal("Stop shown within half a second", stopShown <= 0.5, stopShown, " s");
    return failed ? 1 : 0;
}
