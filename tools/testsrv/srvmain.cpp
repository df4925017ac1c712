// vrktestsrv: the loopback storage server that the project's tests and demo talk to. Parses the command line,
// prepares the state directory, runs the --init commands, listens on 127.0.0.1 and serves each connection on
// a thread of its own until it is told to stop (--once, --idle, SIGTERM or SIGINT).
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvpol.h"
#include "tools/testsrv/srvrest.h"
#include "tools/testsrv/srvsess.h"
#include "tools/testsrv/srvstate.h"
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

volatile sig_atomic_t gStop = 0;
void onStop(int) { gStop = 1; }

struct Options {
    long port = 0;
    std::string dir, init;
    bool once = false;
    bool help = false;
    long idle = 0;      // seconds without any session before the server ends; 0: never
    long verbsMax = 64; // MiB of verb log before it moves aside; 0: no verb log
};

void usage(FILE *to)
{
    fprintf(to, "usage: vrktestsrv --dir DIR [--port N] [--init FILE] [--once] [--idle SECONDS] [--verbs-log MIB]\n"
                "  --dir DIR         state directory (created when missing)\n"
                "  --port N          TCP port on 127.0.0.1; 0 (the default) picks a free one\n"
                "  --init FILE       commands to run before the first session; statements that already hold\n"
                "                    (a node registered, a domain defined) are passed over, so the same file\n"
                "                    serves every start\n"
                "  --once            serve one session, then end\n"
                "  --idle SECONDS    end after this long without a session\n"
                "  --verbs-log MIB   verbs.log moves to verbs.log.1 at this size (default 64); 0: no verb log\n"
                "  --help            this text\n"
                "The port is printed as the first line on standard output.\n");
}

bool wholeNumber(const char *text, long lo, long hi, long &out)
{
    char *end = nullptr;
    errno = 0;
    out = strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out >= lo && out <= hi;
}

bool parseArgs(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--once") {
            o.once = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        } else if (a == "--verbs-log" && hasValue) {
            if (!wholeNumber(argv[++i], 0, 1024 * 1024, o.verbsMax)) return false;
        } else if (a == "--port" && hasValue) {
            if (!wholeNumber(argv[++i], 0, 65535, o.port)) return false;
        } else if (a == "--idle" && hasValue) {
            if (!wholeNumber(argv[++i], 1, 86400 * 30, o.idle)) return false;
        } else if (a == "--dir" && hasValue) {
            o.dir = argv[++i];
        } else if (a == "--init" && hasValue) {
            o.init = argv[++i];
        } else {
            return false;
        }
    }
    return !o.dir.empty();
}

bool makeDir(const std::string &path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// Takes the lock of the state directory (its file "lock", which also holds the holder's process id) for as long
// as the process runs, so that a second server on the same directory stops before it reads or changes anything.
// -1 with why set when the lock cannot be had.
int lockStateDir(const std::string &dir, std::string &why)
{
    const std::string path = dir + "/lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot open " + path + ": " + strerror(errno);
        return -1;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        const int err = errno;
        struct flock holder {};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        if ((err == EACCES || err == EAGAIN) && fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK)
            why = "the state directory " + dir + " is in use by another server (process " +
                  std::to_string(holder.l_pid) + "); stop that one or give this one another --dir";
        else why = "cannot lock " + path + ": " + strerror(err);
        close(fd);
        return -1;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        why = "cannot write " + path + ": " + strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
    int fd = -1;
};

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }
    if (opt.help) {
        usage(stdout);
        return 0;
    }
    // The stop signals are noted from the start: one that comes while the state is prepared, or right after the
    // port line, ends the server in order instead of killing it.
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (!makeDir(opt.dir)) {
        fprintf(stderr, "vrktestsrv: cannot create %s: %s\n", opt.dir.c_str(), strerror(errno));
        return 1;
    }
    std::string lockWhy;
    const int lockFd = lockStateDir(opt.dir, lockWhy);
    if (lockFd < 0) {
        fprintf(stderr, "vrktestsrv: %s\n", lockWhy.c_str());
        return 1;
    }
    if (!makeDir(opt.dir + "/data")) {
        fprintf(stderr, "vrktestsrv: cannot create %s/data: %s\n", opt.dir.c_str(), strerror(errno));
        return 1;
    }
    if (!tsrv::logOpen(opt.dir, static_cast<uint64_t>(opt.verbsMax) * 1024 * 1024)) {
        fprintf(stderr, "vrktestsrv: cannot open the logs in %s: %s\n", opt.dir.c_str(), strerror(errno));
        return 1;
    }
    tsrv::Faults faults;
    {
        tsrv::Db db;
        std::string why = db.open(opt.dir, true);
        if (!why.empty()) {
            tsrv::logServerErr("%s", why.c_str());
            return 1;
        }
        db.sweepDataFiles();
        int stopped = 0;
        why = tsrv::restartableAfterStop(db, &stopped);
        if (!why.empty()) {
            tsrv::logServerErr("%s", why.c_str());
            return 1;
        }
        if (stopped > 0)
            tsrv::logServer("%d no-query restore(s) running when the server stopped made restartable", stopped);
        if (!opt.init.empty() && !tsrv::runCommandFile(opt.init, db, faults, why)) {
            tsrv::logServerErr("%s", why.c_str());
            return 2;
        }
        // A node whose domain has no active policy set fails at its first policy-set query: said now, not then.
        for (const std::string &node : tsrv::nodesWithoutPolicy(db))
            tsrv::logServerErr(
                "node %s has no active policy set: its clients fail (their policy-set query is "
                "refused) until one is activated (ACTIVATE POLICYSET) or the node is moved (UPDATE NODE name DOMAIN name)",
                node.c_str());
    }

    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(opt.port));
    socklen_t alen = sizeof addr;
    if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(lfd, 16) != 0 ||
        getsockname(lfd, reinterpret_cast<sockaddr *>(&addr), &alen) != 0) {
        tsrv::logServerErr("cannot listen on 127.0.0.1 port %ld: %s", opt.port, strerror(errno));
        return 1;
    }
    unsigned port = ntohs(addr.sin_port);
    // The logs first: whoever has read the port line finds the start in them.
    tsrv::logServer("listening on 127.0.0.1 port %u, state in %s", port, opt.dir.c_str());
    tsrv::logEvent("start port=" + std::to_string(port));
    printf("%u\n", port);
    fflush(stdout);

    std::list<std::unique_ptr<Worker>> workers;
    unsigned nextId = 1;
    time_t lastActive = time(nullptr);
    bool acceptMore = true;
    while (!gStop) {
        for (auto it = workers.begin(); it != workers.end();) {
            if ((*it)->done) {
                (*it)->thread.join();
                it = workers.erase(it);
                lastActive = time(nullptr);
            } else {
                ++it;
            }
        }
        if (!acceptMore && workers.empty()) break;
        if (workers.empty() && opt.idle > 0 && time(nullptr) - lastActive >= opt.idle) {
            tsrv::logServer("no session for %ld seconds: ending", opt.idle);
            break;
        }
        if (!acceptMore) {
            usleep(20000);
            continue;
        }
        struct pollfd pfd {
            lfd, POLLIN, 0
        };
        if (poll(&pfd, 1, 200) <= 0) continue;
        struct sockaddr_in peer {};
        socklen_t plen = sizeof peer;
        int fd = accept4(lfd, reinterpret_cast<sockaddr *>(&peer), &plen, SOCK_CLOEXEC);
        if (fd < 0) continue;
        unsigned id = nextId++;
        char peerText[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
        tsrv::logSession(id, "open", std::string(peerText) + ":" + std::to_string(ntohs(peer.sin_port)));
        auto w = std::make_unique<Worker>();
        Worker *wp = w.get();
        wp->fd = fd;
        tsrv::SessionFaults mine = tsrv::takeSessionFaults(faults);
        wp->thread = std::thread([wp, fd, id, mine, &opt, &faults] {
            tsrv::runSession(fd, id, opt.dir, faults, mine);
            wp->done = true;
        });
        workers.push_back(std::move(w));
        if (opt.once) {
            acceptMore = false;
            close(lfd);
            lfd = -1;
        }
    }
    // Ending: cut the open sessions (their open transactions vanish) and wait for their threads.
    for (auto &w : workers)
        if (!w->done) shutdown(w->fd, SHUT_RDWR);
    for (auto &w : workers) w->thread.join();
    if (lfd >= 0) close(lfd);
    tsrv::logServer("server ends");
    tsrv::logEvent("end");
    tsrv::logClose();
    close(lockFd);
    return 0;
}
