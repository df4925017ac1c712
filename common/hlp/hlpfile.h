// The command-line help file and its reader: where the file is looked for (program directory, then the
// language directory named by LANG, en_US as the fallback), its link records and table of contents read into
// memory, the help menu derived from them, and one topic's text assembled from its chunks. The help viewer
// reads the file only through this module; what is read stays for the rest of the process.
#pragma once
#include <cstdint>
#include <cstdio>

// Sizes of the stored records; every integer in the file is unsigned, most significant byte first.
enum : uint32_t {
    HLP_HEADER_LEN = 6, // {link count L, entry count T, line width W}, also link record 0
    HLP_LINK_LEN = 6,   // {reserved, title entry, first-chunk entry}
    HLP_TOC_LEN = 60,   // {kind, next chunk, offset, lines, title}
    HLP_TITLE_LEN = 48, // padded with zero bytes; not terminated when it fills the field
};

// Entry kinds: a topic shown in the help menu, and an entry that is taken into the menu list as well.
enum : uint16_t { HLP_KIND_TOPIC = 1, HLP_KIND_LISTED = 3 };
constexpr uint16_t HLP_NO_ENTRY = 65535;

// One link record; record 0 holds the header values (L, T, W) in this order.
struct hlpLink_t {
    uint16_t reserved;
    uint16_t titleEntry;
    uint16_t firstChunk;
};

// One table-of-contents entry.
struct hlpTocEntry_t {
    uint16_t kind;
    uint16_t nextChunk; // entry of the next chunk of the same text; 0 = the last chunk
    uint32_t offset;    // of the chunk, from the start of the file
    uint32_t lines;     // lines of HelpLineWidth bytes in the chunk
    char title[HLP_TITLE_LEN];
};

// What has been read, kept for the rest of the process.
extern FILE *helpfile;
extern hlpLink_t *linkdir;    // L records
extern hlpTocEntry_t *tocptr; // T entries
extern uint16_t HelpLineWidth;
extern uint16_t HelpIndexCount;  // entries of kind 1
extern uint16_t *HelpIndex;      // HelpIndexCount entry indexes: the help menu in file order
extern uint32_t HelpTextLines;   // line count of the topic text read last
extern int helpIsNotInitialized; // 1 until the file has been opened and read once

// Locates, opens and reads the help file ("vrkig.hlp" for kind 2, else "vrkc.hlp") and builds the menu
// -> 0, or -1 after message 1110 (the file cannot be opened) or 1111 (it cannot be read). A second call
// releases what the first one read.
int InitHelp(int kind);
// Reads the header, the link records and the table of contents from the start of file -> 1, or 0 when the
// file is short, unreadable or damaged or memory is short (nothing is then kept).
int retrieve_toc(FILE *file);
// The first entry at or after index whose kind is 1 or 3; HLP_NO_ENTRY when there is none.
uint16_t get_menu_item(uint32_t index);
// The number of entries of kind 1.
uint16_t CountButtons();
// The link record (1 to L - 1) whose title entry is entry; -1 when none is.
int GetLinkIndex(uint32_t entry);
// The text of the topic whose title is entry: HelpTextLines lines of HelpLineWidth bytes, allocated with the
// checked heap for the caller to free. Null when the topic has no link record, its chunks lie outside the
// file or form a loop, memory is short, or the file gives fewer bytes than expected.
char *GetHelpText(uint32_t entry);
