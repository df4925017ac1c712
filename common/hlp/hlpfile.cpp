// The command-line help file reader: locating the file for the language, reading its header, link records and
// table of contents, building the help menu, and assembling a topic's text from its chain of chunks. Every
// index and offset taken from the file is checked against the tables and the file's size before it is used,
// so a damaged file gives an error, never a read outside the tables or a huge allocation.
// This object links into the command-line client's library (vrkclc).
#include "common/hlp/hlpfile.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <unistd.h>

FILE *helpfile = nullptr;
hlpLink_t *linkdir = nullptr;
hlpTocEntry_t *tocptr = nullptr;
uint16_t HelpLineWidth = 0;
uint16_t HelpIndexCount = 0;
uint16_t *HelpIndex = nullptr;
uint32_t HelpTextLines = 0;
int helpIsNotInitialized = 1;

namespace {

constexpr const char *kDefaultDir = "/usr/zoma";
constexpr const char *kDefaultLanguage = "en_US";

uint16_t linkCount() { return linkdir ? linkdir[0].reserved : 0; }
uint16_t entryCount() { return linkdir ? linkdir[0].titleEntry : 0; }

void freeTables()
{
    if (linkdir) VRK_FREE(linkdir);
    if (tocptr) VRK_FREE(tocptr);
    linkdir = nullptr;
    tocptr = nullptr;
}

// Back to the state before the first read.
void releaseHelp()
{
    if (helpfile) fclose(helpfile);
    helpfile = nullptr;
    freeTables();
    if (HelpIndex) VRK_FREE(HelpIndex);
    HelpIndex = nullptr;
    HelpLineWidth = 0;
    HelpIndexCount = 0;
    HelpTextLines = 0;
    helpIsNotInitialized = 1;
}

bool readExactly(FILE *file, unsigned char *buffer, size_t length) { return fread(buffer, 1, length, file) == length; }

// The program directory with a final "/": from the options object, else VRK_DIR, else the default.
std::string baseDirectory()
{
    const clientOptions *o = optGetThreadOptionP();
    std::string dir;
    if (o && o->vr_dir[0]) {
        dir.assign(o->vr_dir, strnlen(o->vr_dir, sizeof o->vr_dir));
    } else {
        const char *env = getenv("VRK_DIR");
        dir = env && env[0] ? env : kDefaultDir;
    }
    if (dir.back() != '/') dir += '/';
    return dir;
}

// The language directory: LANG up to its first "."; en_US when LANG is not set or names no directory of the
// program's own (empty, or holding a "/" that would lead out of the program directory). The locales C and
// POSIX (C.UTF-8 among them) are the system's plain default, whose help is the English one.
std::string languageDirectory()
{
    const char *lang = getenv("LANG");
    if (!lang) return kDefaultLanguage;
    std::string name(lang, strcspn(lang, "."));
    if (name.empty() || name.find('/') != std::string::npos || name == "C" || name == "POSIX") return kDefaultLanguage;
    return name;
}

// The size of the open help file, or -1 when it cannot be found out.
long long fileSize(FILE *file)
{
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(file);
    return end < 0 ? -1 : static_cast<long long>(end);
}

} // namespace

int retrieve_toc(FILE *file)
{
    if (!file || fseeko(file, 0, SEEK_SET) != 0) return 0;
    unsigned char header[HLP_HEADER_LEN];
    if (!readExactly(file, header, sizeof header)) return 0;
    const uint16_t links = static_cast<uint16_t>(GetTwo(header));
    const uint16_t entries = static_cast<uint16_t>(GetTwo(header + 2));
    const uint16_t width = static_cast<uint16_t>(GetTwo(header + 4));
    // Without entries there is no menu, and lines of no bytes hold no text: such a file is damaged.
    if (links == 0 || entries == 0 || width == 0) {
        TRACE(TR_GENERAL, "retrieve_toc: header %u %u %u refused.\n", links, entries, width);
        return 0;
    }

    auto *newLinks = static_cast<hlpLink_t *>(VRK_CALLOC(links, sizeof(hlpLink_t)));
    auto *newToc = static_cast<hlpTocEntry_t *>(VRK_CALLOC(entries, sizeof(hlpTocEntry_t)));
    auto fail = [&]() {
        if (newLinks) VRK_FREE(newLinks);
        if (newToc) VRK_FREE(newToc);
        return 0;
    };
    if (!newLinks || !newToc) return fail();
    newLinks[0] = {links, entries, width};
    for (uint32_t i = 1; i < links; i++) {
        unsigned char record[HLP_LINK_LEN];
        if (!readExactly(file, record, sizeof record)) return fail();
        newLinks[i].reserved = static_cast<uint16_t>(GetTwo(record));
        newLinks[i].titleEntry = static_cast<uint16_t>(GetTwo(record + 2));
        newLinks[i].firstChunk = static_cast<uint16_t>(GetTwo(record + 4));
    }
    for (uint32_t i = 0; i < entries; i++) {
        unsigned char record[HLP_TOC_LEN];
        if (!readExactly(file, record, sizeof record)) return fail();
        hlpTocEntry_t &e = newToc[i];
        e.kind = static_cast<uint16_t>(GetTwo(record));
        e.nextChunk = static_cast<uint16_t>(GetTwo(record + 2));
        e.offset = GetFour(record + 4);
        e.lines = GetFour(record + 8);
        memcpy(e.title, record + 12, HLP_TITLE_LEN);
    }
    freeTables();
    linkdir = newLinks;
    tocptr = newToc;
    return 1;
}

uint16_t get_menu_item(uint32_t index)
{
    if (!tocptr) return HLP_NO_ENTRY;
    for (uint32_t i = index; i < entryCount(); i++)
        if (tocptr[i].kind == HLP_KIND_TOPIC || tocptr[i].kind == HLP_KIND_LISTED) return static_cast<uint16_t>(i);
    return HLP_NO_ENTRY;
}

uint16_t CountButtons()
{
    if (!tocptr) return 0;
    uint16_t n = 0;
    for (uint32_t i = 0; i < entryCount(); i++)
        if (tocptr[i].kind == HLP_KIND_TOPIC) n++;
    return n;
}

int GetLinkIndex(uint32_t entry)
{
    for (uint32_t i = 1; i < linkCount(); i++)
        if (linkdir[i].titleEntry == entry) return static_cast<int>(i);
    return -1;
}

char *GetHelpText(uint32_t entry)
{
    const int link = GetLinkIndex(entry);
    if (link < 0 || !helpfile || !tocptr) return nullptr;
    const uint32_t entries = entryCount();
    const uint64_t width = HelpLineWidth;
    const long long size = fileSize(helpfile);
    if (size < 0) return nullptr;

    // Every chunk must lie inside the file, the chain must end within T entries, and the whole text can be
    // no longer than the file that holds it.
    uint64_t lines = 0;
    uint32_t visited = 0;
    for (uint32_t at = linkdir[link].firstChunk;; at = tocptr[at].nextChunk) {
        if (at >= entries || ++visited > entries) {
            TRACE(TR_GENERAL, "GetHelpText: the chunks of entry %u are damaged.\n", static_cast<unsigned>(entry));
            return nullptr;
        }
        const uint64_t bytes = width * tocptr[at].lines;
        if (tocptr[at].offset + bytes > static_cast<uint64_t>(size)) return nullptr;
        lines += tocptr[at].lines;
        if (lines * width > static_cast<uint64_t>(size) || lines * width > INT32_MAX - 1) return nullptr;
        if (tocptr[at].nextChunk == 0) break;
    }

    const uint64_t total = lines * width;
    // One byte more, so that a text of no lines is still a block of its own.
    auto *text = static_cast<char *>(VRK_CALLOC(1, static_cast<int32_t>(total + 1)));
    if (!text) return nullptr;
    uint64_t done = 0;
    for (uint32_t at = linkdir[link].firstChunk;; at = tocptr[at].nextChunk) {
        const size_t bytes = static_cast<size_t>(width * tocptr[at].lines);
        if (bytes > 0) {
            if (fseeko(helpfile, static_cast<off_t>(tocptr[at].offset), SEEK_SET) != 0) break;
            const size_t got = fread(text + done, 1, bytes, helpfile);
            done += got;
            if (got != bytes) break;
        }
        if (tocptr[at].nextChunk == 0) break;
    }
    if (done != total) {
        VRK_FREE(text);
        return nullptr;
    }
    HelpTextLines = static_cast<uint32_t>(lines);
    return text;
}

int InitHelp(int kind)
{
    releaseHelp();
    const char *name = kind == 2 ? "vrkig.hlp" : "vrkc.hlp";
    const std::string base = baseDirectory();
    const std::string language = languageDirectory();
    std::string path = base + language + "/" + name;
    if (access(path.c_str(), R_OK) != 0 && language != kDefaultLanguage) {
        nlprintf(1110, path.c_str());
        path = base + kDefaultLanguage + "/" + name;
    }
    helpfile = fopen(path.c_str(), "rb");
    if (!helpfile) {
        nlprintf(1110, path.c_str());
        return -1;
    }
    if (!retrieve_toc(helpfile)) {
        nlprintf(1111, path.c_str());
        releaseHelp();
        return -1;
    }

    HelpLineWidth = linkdir[0].firstChunk;
    HelpIndexCount = CountButtons();
    HelpIndex = static_cast<uint16_t *>(VRK_CALLOC(HelpIndexCount ? HelpIndexCount : 1, sizeof(uint16_t)));
    if (!HelpIndex) {
        nlprintf(1111, path.c_str());
        releaseHelp();
        return -1;
    }
    uint32_t next = 0;
    for (uint32_t position = 0; position < HelpIndexCount; position++) {
        const uint16_t item = get_menu_item(next);
        if (item == HLP_NO_ENTRY) break;
        HelpIndex[position] = item;
        next = item + 1u;
    }
    return 0;
}
