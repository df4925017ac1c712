// Directory read-ahead (see fioahead.h): the hinted directories in the order the walk is expected to visit them,
// each pending, being read, read or failed. Helpers read the pending ones among the first kWindow of the order
// while the held bytes stay under kMaxBytes; a listing pushed out of the window by new hints is given back; the
// walk takes a directory's listing out of the order and drops everything in front of it.
#include "common/fio/fioahead.h"
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the attribute record is made of, kept instead of the whole stat record (half its size).
struct Status {
    uint64_t dev, ino, rdev, nlink;
    int64_t size, mtime, ctime, atime;
    uint32_t mode, uid, gid;
    int error; // errno of the lstat call, or 0
};

} // namespace

struct fioAheadListing {
    std::vector<Status> entries;
    std::vector<uint32_t> nameAt; // offset of each entry's NUL-terminated name in names
    std::string names;
    Clock::time_point readAt; // when the directory was opened
    size_t bytes() const
    {
        return sizeof *this + entries.capacity() * sizeof(Status) + nameAt.capacity() * sizeof(uint32_t) +
               names.capacity();
    }
};

namespace {

constexpr unsigned kHelpers = 3;
constexpr size_t kWindow = 32;          // the directories next in the walk's order that are read ahead
constexpr size_t kMaxBytes = 512 << 10; // held
constexpr size_t kMaxEntries = 8192;    // a larger directory is left to the walk
constexpr size_t kMaxHinted = 4096;     // directories remembered ahead of the walk; the furthest are forgotten
constexpr auto kMaxAge = std::chrono::seconds(2);

enum class State { Pending, Reading, Read, Failed };

struct Record {
    std::string path;
    State state = State::Pending;
    bool dropped = false; // passed by while a helper read it: the helper throws the listing away
    bool evicted = false; // pushed out of the window while a helper read it: pending again afterwards
    std::unique_ptr<fioAheadListing> listing;
};
using RecordP = std::shared_ptr<Record>;
using Order = std::list<RecordP>;

struct Ahead {
    std::mutex mutex;
    std::condition_variable work; // helpers wait for a pending directory in the window and room
    std::condition_variable done; // the walk waits for a directory being read
    Order order;
    std::unordered_map<std::string, Order::iterator> index;
    size_t bytes = 0;         // of the listings held
    unsigned idle = 0;        // helpers waiting for work
    bool walkWaiting = false; // the walk waits for a directory being read
    bool stopping = false;
    fioAheadCounts counts{};
    std::vector<std::thread> helpers;
};

Ahead *gAhead = nullptr;

// The directory's entries with their lstat records; nullptr when it cannot be opened or read whole, or has more
// than kMaxEntries entries (the walk then reads it itself and meets what there is to meet).
std::unique_ptr<fioAheadListing> readListing(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return nullptr;
    }
    auto listing = std::make_unique<fioAheadListing>();
    listing->readAt = Clock::now();
    bool whole = true;
    for (;;) {
        errno = 0;
        struct dirent *d = readdir(dir);
        if (!d) {
            whole = errno == 0;
            break;
        }
        const char *name = d->d_name;
        if (!name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (listing->entries.size() == kMaxEntries) {
            whole = false;
            break;
        }
        struct stat st;
        Status s{};
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            s.error = errno ? errno : EIO;
        } else {
            s.dev = st.st_dev;
            s.ino = st.st_ino;
            s.rdev = st.st_rdev;
            s.nlink = st.st_nlink;
            s.size = st.st_size;
            s.mtime = st.st_mtime;
            s.ctime = st.st_ctime;
            s.atime = st.st_atime;
            s.mode = st.st_mode;
            s.uid = st.st_uid;
            s.gid = st.st_gid;
        }
        listing->entries.push_back(s);
        listing->nameAt.push_back(static_cast<uint32_t>(listing->names.size()));
        listing->names.append(name, strlen(name) + 1);
    }
    closedir(dir);
    if (!whole) return nullptr;
    return listing;
}

// The first pending directory among the first kWindow of the order, or nullptr.
RecordP nextInWindow(const Ahead &a)
{
    size_t n = 0;
    for (const RecordP &r : a.order) {
        if (n++ == kWindow) break;
        if (r->state == State::Pending) return r;
    }
    return nullptr;
}

void helperLoop(Ahead *a)
{
    pthread_setname_np(pthread_self(), "vrkc-readahead");
    std::unique_lock<std::mutex> lock(a->mutex);
    for (;;) {
        RecordP r;
        ++a->idle;
        a->work.wait(lock, [a, &r] { return a->stopping || (a->bytes < kMaxBytes && (r = nextInWindow(*a))); });
        --a->idle;
        if (a->stopping) return;
        r->state = State::Reading;
        lock.unlock();
        std::unique_ptr<fioAheadListing> listing = readListing(r->path);
        lock.lock();
        if (r->dropped) {
            r->state = State::Failed;
        } else if (r->evicted) {
            r->evicted = false;
            r->state = State::Pending;
        } else if (!listing) {
            r->state = State::Failed;
        } else {
            a->bytes += listing->bytes();
            r->listing = std::move(listing);
            r->state = State::Read;
        }
        if (a->walkWaiting) a->done.notify_one();
    }
}

// Gives back what a record holds, leaving it pending; one being read becomes pending when its helper is done.
void evict(Ahead &a, Record &r)
{
    if (r.state == State::Reading) {
        r.evicted = true;
    } else if (r.state == State::Read) {
        a.bytes -= r.listing->bytes();
        r.listing.reset();
        r.state = State::Pending;
    }
}

// Takes a record out of the order, giving back what it held; one being read is left to its helper.
void dropRecord(Ahead &a, Order::iterator at)
{
    RecordP r = *at;
    if (r->state == State::Reading) r->dropped = true;
    else evict(a, *r);
    a.index.erase(r->path);
    a.order.erase(at);
}

} // namespace

bool fioAheadBegin()
{
    if (gAhead) return false;
    auto *a = new (std::nothrow) Ahead;
    if (!a) return false;
    for (unsigned i = 0; i < kHelpers; ++i) {
        try {
            a->helpers.emplace_back(helperLoop, a);
        } catch (const std::system_error &) {
            break;
        }
    }
    if (a->helpers.empty()) {
        delete a;
        return false;
    }
    gAhead = a;
    return true;
}

void fioAheadEnd()
{
    Ahead *a = gAhead;
    if (!a) return;
    {
        std::lock_guard<std::mutex> lock(a->mutex);
        a->stopping = true;
    }
    a->work.notify_all();
    for (std::thread &t : a->helpers) t.join();
    gAhead = nullptr;
    delete a;
}

bool fioAheadActive() { return gAhead != nullptr; }

void fioAheadHint(std::span<const std::string> paths)
{
    Ahead *a = gAhead;
    if (!a || paths.empty()) return;
    if (paths.size() > kMaxHinted) paths = paths.first(kMaxHinted);
    std::lock_guard<std::mutex> lock(a->mutex);
    for (auto p = paths.rbegin(); p != paths.rend(); ++p) {
        auto known = a->index.find(*p);
        if (known != a->index.end()) {
            a->order.splice(a->order.begin(), a->order, known->second);
            continue;
        }
        auto r = std::make_shared<Record>();
        r->path = *p;
        a->order.push_front(std::move(r));
        a->index.emplace(*p, a->order.begin());
    }
    // What the new directories pushed out of the window is read again when it comes back in.
    if (a->order.size() > kWindow) {
        auto at = std::next(a->order.begin(), kWindow);
        for (size_t i = 0; i < paths.size() && at != a->order.end(); ++i, ++at) evict(*a, **at);
    }
    while (a->order.size() > kMaxHinted) dropRecord(*a, std::prev(a->order.end()));
    if (a->idle) a->work.notify_all();
}

fioAheadListing *fioAheadTake(const char *path)
{
    Ahead *a = gAhead;
    if (!a || !path) return nullptr;
    std::unique_lock<std::mutex> lock(a->mutex);
    auto known = a->index.find(path);
    if (known == a->index.end()) {
        ++a->counts.missed;
        return nullptr;
    }
    const Order::iterator at = known->second;
    while (a->order.begin() != at) dropRecord(*a, a->order.begin());
    RecordP r = *at;
    // Only this thread takes records out of the order, so at stays valid while the helper finishes.
    a->walkWaiting = true;
    a->done.wait(lock, [&r] { return r->state != State::Reading; });
    a->walkWaiting = false;
    const bool wasFull = a->bytes >= kMaxBytes;
    std::unique_ptr<fioAheadListing> listing;
    if (r->state == State::Read) {
        listing = std::move(r->listing);
        a->bytes -= listing->bytes();
        r->state = State::Failed; // holds nothing any more
    }
    dropRecord(*a, at);
    // The window moved on by one: a helper has work when the directory that came into it is pending, or when
    // the bytes given back make room again.
    if (a->idle &&
        ((wasFull && a->bytes < kMaxBytes) ||
         (a->order.size() >= kWindow && (*std::next(a->order.begin(), kWindow - 1))->state == State::Pending)))
        a->work.notify_one();
    if (!listing || Clock::now() - listing->readAt > kMaxAge) {
        ++a->counts.missed;
        return nullptr;
    }
    ++a->counts.taken;
    return listing.release();
}

void fioAheadFree(fioAheadListing *listing) { delete listing; }

bool fioAheadEntry(const fioAheadListing *listing, size_t i, const char **name, struct stat *st, int *error)
{
    if (!listing || i >= listing->entries.size()) return false;
    const Status &s = listing->entries[i];
    *name = listing->names.data() + listing->nameAt[i];
    *error = s.error;
    memset(st, 0, sizeof *st);
    st->st_dev = static_cast<dev_t>(s.dev);
    st->st_ino = static_cast<ino_t>(s.ino);
    st->st_rdev = static_cast<dev_t>(s.rdev);
    st->st_nlink = static_cast<nlink_t>(s.nlink);
    st->st_size = static_cast<off_t>(s.size);
    st->st_mtime = static_cast<time_t>(s.mtime);
    st->st_ctime = static_cast<time_t>(s.ctime);
    st->st_atime = static_cast<time_t>(s.atime);
    st->st_mode = static_cast<mode_t>(s.mode);
    st->st_uid = static_cast<uid_t>(s.uid);
    st->st_gid = static_cast<gid_t>(s.gid);
    return true;
}

fioAheadCounts fioAheadCounters()
{
    Ahead *a = gAhead;
    if (!a) return {};
    std::lock_guard<std::mutex> lock(a->mutex);
    fioAheadCounts counts = a->counts;
    for (const RecordP &r : a->order)
        if (r->state == State::Read) ++counts.held;
    return counts;
}
