// Reading a 1 GiB file as an object data stream through fioRead against cat FILE >/dev/null, both on a warm
// page cache: the data stream adds only its 10 header bytes to the read(2) calls, so it should keep up.
// The file is made once under TMPDIR (or /tmp) and removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fio/fiostrm.h"

namespace {

// A whole number of the 1 MiB blocks written below (1024 of them), so the write loop ends on
// exactly this size.
constexpr size_t FILE_SIZE = size_t{1} << 30;

struct BigFile {
    std::string dir, path;
    BigFile()
    {
        // An empty TMPDIR counts as unset.
        const char *tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/fio_bench.XXXXXX";
        // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
        std::vector<char> t(tmpl.begin(), tmpl.end());
        t.push_back('\0');
        if (!mkdtemp(t.data())) abort();
        dir = t.data();
        path = dir + "/big";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> block(1 << 20);
        // 131 is odd, so the low byte runs through all 256 values before repeating: 7, 138, 13
        // (269 - 256) and so on.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
        for (size_t done = 0; done < FILE_SIZE; done += block.size())
            if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) abort();
        close(fd);
        warm();
    }
    ~BigFile()
    {
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
    void warm() const
    {
        int fd = open(path.c_str(), O_RDONLY);
        std::vector<char> buf(1 << 20);
        while (read(fd, buf.data(), buf.size()) > 0) {}
        close(fd);
    }
};

// Built on the first call, inside whichever benchmark runs first but ahead of its timed loop;
// later calls reuse the same file.
const BigFile &bigFile()
{
    static BigFile file;
    return file;
}

void BM_Cat(benchmark::State &state)
{
    const std::string command = "cat '" + bigFile().path + "' >/dev/null";
    for (auto _ : state) {
        int status = system(command.c_str());
        // -1 means no child could be started; a shell that cannot run cat exits nonzero and is
        // caught too.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cat failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}

void BM_FioRead(benchmark::State &state)
{
    const auto bufLen = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> buf(bufLen);
    fileSpec_t *spec = fmNewFileSpec("", "", bigFile().path.c_str());
    uint64_t streamBytes = 0;
    for (auto _ : state) {
        fioHandle_t *h = nullptr;
        if (fioOpen(spec, nullptr, FIO_READ, 0, &h) != 0) {
            state.SkipWithError("fioOpen failed");
            // Leaves only the loop, so the file spec is still deleted below.
            break;
        }
        uint32_t got = 0;
        uint64_t total = 0;
        int rc;
        while ((rc = fioRead(h, buf.data(), bufLen, &got)) == 0) total += got;
        fioClose(h);
        // The stream must end with 121 after exactly 1073741824 + 10 bytes; got is added only for
        // calls returning 0.
        if (rc != 121 || total != FILE_SIZE + 10) state.SkipWithError("unexpected stream");
        streamBytes += total;
        benchmark::DoNotOptimize(buf.data());
    }
    fmDeleteFileSpec(spec);
    state.SetBytesProcessed(static_cast<int64_t>(streamBytes));
}

} // namespace

// Wall time, because cat does its work in a child process whose CPU time is not this thread's.
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each Arg is a buffer length in bytes, 65536 to 262144, read through state.range(0).
BENCHMARK(BM_FioRead)->Arg(64 << 10)->Arg(128 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();
