// Fuzz target of the help-file reader: any file installed as the help file must be refused or read without
// reading past its tables; the menu must name entries of the table, and every topic text must be a block of
// exactly the line count and width the reader reports.
#include "common/hlp/hlpfile.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static int quiet(const char *) { return 0; }

static std::string root;
static void removeRoot()
{
    if (!root.empty()) (void)system(("rm -rf '" + root + "'").c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path = [] {
        char tmpl[] = "/tmp/vrkhlpfuzzXXXXXX";
        if (!mkdtemp(tmpl)) return std::string();
        root = tmpl;
        atexit(removeRoot);
        mkdir((root + "/en_US").c_str(), 0700);
        setenv("VRK_DIR", root.c_str(), 1);
        unsetenv("LANG");
        nlsCallbacks_t callbacks;
        for (auto &fn : callbacks.output) fn = quiet;
        newNlsGlobalObject(&callbacks);
        SetMsgLoggingMode(0);
        return root + "/en_US/vrkc.hlp";
    }();
    if (path.empty()) return 0;
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = fwrite(data, 1, size, file) == size;
    if (fclose(file) != 0 || !written) return 0;

    if (InitHelp(1) != 0) {
        if (helpfile || linkdir || tocptr || HelpIndex) abort();
        return 0;
    }
    const uint32_t entries = linkdir[0].titleEntry;
    if (HelpIndexCount != CountButtons() || HelpLineWidth != linkdir[0].firstChunk) abort();
    for (uint32_t i = 0; i < HelpIndexCount; i++)
        if (HelpIndex[i] >= entries) abort();
    for (uint32_t entry = 0; entry < entries && entry < 256; entry++) {
        char *text = GetHelpText(entry);
        if (!text) continue;
        // Touch every byte the reader claims to have filled.
        const size_t bytes = static_cast<size_t>(HelpTextLines) * HelpLineWidth;
        volatile unsigned sum = 0;
        for (size_t b = 0; b < bytes; b++) sum = sum + static_cast<unsigned char>(text[b]);
        if (bytes > size) abort();
        VRK_FREE(text);
    }
    return 0;
}
