// Fuzz target for the scanners of command operands and command lines: path canonicalising (which must never
// lengthen a path), the component walk, the early option scan and the network-name split. The first byte picks
// the scanner.
#include "common/filem/fmparse.h"
#include "common/mem/vrkmem.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096) return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.c_str(); // up to the first NUL, as a C string arrives
    switch (data[0] % 4) {
    case 0: {
        std::vector<char> path(text.begin(), text.end());
        path.push_back('\0');
        DoCanon(path.data(), data[0] & 0x80 ? '\\' : '/');
        if (strlen(path.data()) > text.size()) abort();
        break;
    }
    case 1: {
        parsePathCtx_t ctx;
        parsePath(&ctx, text.c_str());
        size_t total = 0;
        for (char *c = parsePath(&ctx, nullptr); c; c = parsePath(&ctx, nullptr)) {
            total += strlen(c);
            if (total > 2 * text.size()) abort();
        }
        break;
    }
    case 2: {
        clPreScanEntry_t table[] = {{"SERVERNAME", nullptr, 4}, {"OPTFILE", nullptr, 3}, {nullptr, nullptr, 0}};
        clPreScan(table, text.c_str());
        for (clPreScanEntry_t *e = table; e->name; ++e)
            if (e->value) VRK_FREE(e->value);
        break;
    }
    default: {
        std::vector<char> server(text.size() + 1), share(text.size() + 1);
        const char *rest = nullptr;
        parseUncName(text.c_str(), server.data(), share.data(), data[0] & 0x80 ? &rest : nullptr);
        if (rest && (rest < text.c_str() || rest > text.c_str() + text.size())) abort();
        break;
    }
    }
    return 0;
}
