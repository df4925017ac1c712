// Replays fuzz inputs through a target's entry point without libFuzzer, so that the ordinary and the sanitizer
// builds run every seed and every crash input kept in tests/fuzz/corpus as a test. The empty input comes first,
// as libFuzzer gives it; then every file named, or every file of a directory named, in name order. A crash, an
// abort of the target's own checks or a sanitizer finding ends the run; an input that cannot be read fails it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Runs one input from a copy of exactly its bytes, so that a read past the end is a read past an allocation.
// The empty input, as libFuzzer gives it, still has an address.
void run(const std::vector<char> &bytes)
{
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(copy.empty() ? &none : copy.data(), copy.size());
}

bool replayFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    printf("replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    fflush(stdout);
    run(bytes);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    run({});
    bool ok = true;
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::filesystem::path arg(argv[i]);
        if (!std::filesystem::is_directory(arg, ec)) {
            ok = replayFile(arg) && ok;
            ++count;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(arg, ec))
            if (entry.is_regular_file()) files.push_back(entry.path());
        if (ec) {
            fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], ec.message().c_str());
            ok = false;
        }
        std::sort(files.begin(), files.end());
        for (const auto &f : files) ok = replayFile(f) && ok;
        count += files.size();
    }
    printf("replay: %zu inputs and the empty one\n", count);
    return ok ? 0 : 1;
}
