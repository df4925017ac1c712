// Helpers of the end-to-end benchmark (bench/e2e.sh), none of them part of the product:
//   e2ekit tree DIR MIB SEED   writes the benchmark tree: small files of 1 to 64 KiB in nested directories, files
//                              of 1 to 4 MiB and four large files, half of each kind compressible text, half random
//                              bytes; at 2048 MiB 20,000 small, 200 medium and four files of 256 MiB
//   e2ekit wide DIR DIRS FILES SEED
//                              writes a tree of many small objects: DIRS directories, ten below each, breadth
//                              first (100,000 fill five levels), and FILES files of 0 to 2 KiB dealt to them in
//                              turn, half text, half random bytes (every tenth directory stays empty)
//   e2ekit files DIR FILES DIRS MAXKIB LARGE LARGEMIB SEED
//                              writes FILES files of 0 to MAXKIB KiB dealt in turn to DIRS directories two
//                              levels deep (up to 100 below each top one) and LARGE files of LARGEMIB MiB in
//                              DIR/large, every second file compressible text, the others random bytes
//   e2ekit sink                listens on 127.0.0.1, prints its port, takes one connection and reads it to its end
//   e2ekit send PORT           copies standard input to 127.0.0.1:PORT
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;

bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Text that compresses about as well as prose: words drawn from a small vocabulary.
void fillText(std::mt19937_64 &rng, std::vector<char> &buf)
{
    static const char *kWords[] = {"backup", "restore", "archive", "server", "client",   "node",   "file",
                                   "space",  "version", "policy",  "the",    "of",       "and",    "data",
                                   "object", "session", "verb",    "copy",   "inactive", "active", "expire"};
    constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
    size_t at = 0;
    while (at < buf.size()) {
        const char *w = kWords[rng() % kCount];
        size_t n = strlen(w);
        for (size_t i = 0; i < n && at < buf.size(); ++i) buf[at++] = w[i];
        if (at < buf.size()) buf[at++] = rng() % 12 == 0 ? '\n' : ' ';
    }
}

void fillRandom(std::mt19937_64 &rng, std::vector<char> &buf)
{
    size_t i = 0;
    for (; i + 8 <= buf.size(); i += 8) {
        uint64_t r = rng();
        memcpy(&buf[i], &r, 8);
    }
    for (; i < buf.size(); ++i) buf[i] = static_cast<char>(rng());
}

bool writeFile(const std::string &path, uint64_t size, bool text, std::mt19937_64 &rng)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::vector<char> buf(std::min<uint64_t>(size, 4 * kMiB));
    bool ok = true;
    for (uint64_t left = size; left > 0 && ok;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        buf.resize(n);
        text ? fillText(rng, buf) : fillRandom(rng, buf);
        ok = writeAll(fd, buf.data(), n);
        left -= n;
    }
    return close(fd) == 0 && ok;
}

int tree(const char *dir, uint64_t mib, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const double scale = static_cast<double>(mib) / 2048.0;
    const uint64_t small = std::max<uint64_t>(1, static_cast<uint64_t>(20000 * scale));
    const uint64_t medium = std::max<uint64_t>(1, static_cast<uint64_t>(200 * scale));
    const uint64_t large = std::max<uint64_t>(kMiB, static_cast<uint64_t>(256.0 * scale * kMiB));
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return perror(dir), 1;
    std::string root = dir;
    // Directories three deep, about 50 files each: d<i>/e<j>/f<k>.
    uint64_t made = 0;
    for (uint64_t i = 0; made < small; ++i) {
        std::string d1 = root + "/d" + std::to_string(i);
        mkdir(d1.c_str(), 0755);
        for (uint64_t j = 0; j < 8 && made < small; ++j) {
            std::string d2 = d1 + "/e" + std::to_string(j);
            mkdir(d2.c_str(), 0755);
            for (uint64_t k = 0; k < 50 && made < small; ++k, ++made) {
                uint64_t size = kKiB + rng() % (63 * kKiB);
                if (!writeFile(d2 + "/f" + std::to_string(k) + (made % 2 ? ".txt" : ".bin"), size, made % 2, rng))
                    return perror(d2.c_str()), 1;
            }
        }
    }
    std::string mid = root + "/medium", big = root + "/large";
    mkdir(mid.c_str(), 0755);
    mkdir(big.c_str(), 0755);
    for (uint64_t i = 0; i < medium; ++i) {
        uint64_t size = kMiB + rng() % (3 * kMiB);
        if (!writeFile(mid + "/m" + std::to_string(i) + (i % 2 ? ".txt" : ".bin"), size, i % 2, rng))
            return perror(mid.c_str()), 1;
    }
    for (uint64_t i = 0; i < 4; ++i)
        if (!writeFile(big + "/l" + std::to_string(i) + (i % 2 ? ".txt" : ".bin"), large, i % 2, rng))
            return perror(big.c_str()), 1;
    return 0;
}

// The many-objects tree: directories made breadth first, ten children each, so that a count of 100,000 fills
// five levels; then the files, dealt to the directories in turn, every tenth directory left empty.
int wide(const char *dir, uint64_t dirs, uint64_t files, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return perror(dir), 1;
    std::vector<std::string> made;
    made.reserve(static_cast<size_t>(dirs));
    for (uint64_t i = 0; i < dirs; ++i) {
        const std::string parent = i < 10 ? std::string(dir) : made[static_cast<size_t>(i / 10 - 1)];
        made.push_back(parent + "/d" + std::to_string(i % 10) + "_" + std::to_string(i));
        if (mkdir(made.back().c_str(), 0755) != 0) return perror(made.back().c_str()), 1;
    }
    std::vector<size_t> full;
    for (size_t i = 0; i < made.size(); ++i)
        if (i % 10 != 9) full.push_back(i);
    if (full.empty() && files > 0) full.push_back(0);
    std::vector<char> buf;
    for (uint64_t f = 0; f < files; ++f) {
        const std::string &d = full.empty() ? std::string(dir) : made[full[static_cast<size_t>(f % full.size())]];
        buf.resize(static_cast<size_t>(rng() % (2 * kKiB + 1)));
        f % 2 ? fillText(rng, buf) : fillRandom(rng, buf);
        const std::string path = d + "/f" + std::to_string(f);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || !writeAll(fd, buf.data(), buf.size()) || close(fd) != 0) return perror(path.c_str()), 1;
    }
    return 0;
}

// A tree of one file shape: many files of a size drawn from 0 to MAXKIB KiB spread evenly over DIRS
// directories (dN/eM, a hundred below each top directory), then LARGE files of LARGEMIB MiB each.
int files(const char *dir, uint64_t count, uint64_t dirs, uint64_t maxKib, uint64_t large, uint64_t largeMib,
          uint64_t seed)
{
    std::mt19937_64 rng(seed);
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return perror(dir), 1;
    const std::string root = dir;
    std::vector<std::string> made;
    made.reserve(static_cast<size_t>(dirs));
    for (uint64_t i = 0; i < dirs; ++i) {
        const std::string top = root + "/d" + std::to_string(i / 100);
        if (i % 100 == 0 && mkdir(top.c_str(), 0755) != 0) return perror(top.c_str()), 1;
        made.push_back(top + "/e" + std::to_string(i % 100));
        if (mkdir(made.back().c_str(), 0755) != 0) return perror(made.back().c_str()), 1;
    }
    for (uint64_t f = 0; f < count; ++f) {
        const std::string &d = made.empty() ? root : made[static_cast<size_t>(f % made.size())];
        const uint64_t size = rng() % (maxKib * kKiB + 1);
        const std::string path = d + "/f" + std::to_string(f) + (f % 2 ? ".txt" : ".bin");
        if (!writeFile(path, size, f % 2, rng)) return perror(path.c_str()), 1;
    }
    if (large == 0) return 0;
    const std::string big = root + "/large";
    if (mkdir(big.c_str(), 0755) != 0) return perror(big.c_str()), 1;
    for (uint64_t i = 0; i < large; ++i) {
        const std::string path = big + "/l" + std::to_string(i) + (i % 2 ? ".txt" : ".bin");
        if (!writeFile(path, largeMib * kMiB, i % 2, rng)) return perror(path.c_str()), 1;
    }
    return 0;
}

int sink()
{
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(ls, 1) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return perror("sink"), 1;
    printf("%u\n", ntohs(a.sin_port));
    fflush(stdout);
    int c = accept(ls, nullptr, nullptr);
    if (c < 0) return perror("accept"), 1;
    std::vector<char> buf(kMiB);
    uint64_t total = 0;
    for (;;) {
        ssize_t r = read(c, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        total += static_cast<uint64_t>(r);
    }
    fprintf(stderr, "%llu\n", static_cast<unsigned long long>(total));
    return 0;
}

int send(unsigned port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return perror("send"), 1;
    std::vector<char> buf(kMiB);
    for (;;) {
        ssize_t r = read(0, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return perror("read"), 1;
        if (r == 0) break;
        if (!writeAll(s, buf.data(), static_cast<size_t>(r))) return perror("write"), 1;
    }
    return close(s) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "tree" && argc == 5)
        return tree(argv[2], strtoull(argv[3], nullptr, 10), strtoull(argv[4], nullptr, 10));
    if (cmd == "wide" && argc == 6)
        return wide(argv[2], strtoull(argv[3], nullptr, 10), strtoull(argv[4], nullptr, 10),
                    strtoull(argv[5], nullptr, 10));
    if (cmd == "files" && argc == 9) {
        uint64_t v[6];
        for (int i = 0; i < 6; ++i) v[i] = strtoull(argv[i + 3], nullptr, 10);
        return files(argv[2], v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    if (cmd == "sink" && argc == 2) return sink();
    if (cmd == "send" && argc == 3) return send(static_cast<unsigned>(atoi(argv[2])));
    fprintf(stderr, "usage: e2ekit tree DIR MIB SEED | wide DIR DIRS FILES SEED |\n"
                    "       files DIR FILES DIRS MAXKIB LARGE LARGEMIB SEED | sink | send PORT\n");
    return 2;
}
