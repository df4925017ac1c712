// The access rules of the window client: which other node and user may restore or retrieve this node's
// backup versions or archive copies. DcgAuthorisationAccess is the editable list behind the access rules
// window: it reads the node's rules from the server, keeps new, changed and removed rules apart, has the
// server confirm that a new rule matches stored objects before it is taken, and writes the changes back when
// the user confirms.
#pragma once
#include "common/ut/vrktypes.h"
#include <cstddef>
#include <cstdint>

struct Sess_o;
struct corrSTable_t;

// The directory delimiter of the rules' object patterns (the match-all pattern is gStrOSAnyMatch).
extern const char gStrDirDelimiter[];

// Size of the buffer of MakeFileString: a rule's path and file name with a delimiter between.
constexpr size_t DCG_AUTH_PATTERN_SIZE = 2048;

// One rule. Every text is the entry's own copy.
class DcgAuthorisationAccessEntry {
public:
    uint32_t archive;    // 1: archive copies; 0: backup versions
    uint32_t ruleNumber; // the server's number of the rule
    uint32_t stored;     // 1: on the server unchanged; 0: new or changed
    char *node;
    char *user;
    char *path;     // file space and path
    char *fileName; // file name pattern
    char *drive;    // not set by this client
    char *label;    // not set by this client

    DcgAuthorisationAccessEntry();
    ~DcgAuthorisationAccessEntry();
    DcgAuthorisationAccessEntry(const DcgAuthorisationAccessEntry &) = delete;
    DcgAuthorisationAccessEntry &operator=(const DcgAuthorisationAccessEntry &) = delete;

    // Keep a copy (null leaves the field null).
    void cgSetNode(const char *text);
    void cgSetDrive(const char *text);
    void cgSetLabel(const char *text);
    // The same, but an empty text becomes the match-all pattern.
    void cgSetUser(const char *text);
    void cgSetPath(const char *text);
    void cgSetFileName(const char *text);
};

class DcgAuthorisationAccess {
public:
    DcgAuthorisationAccessEntry **deleted; // removed rules still on the server
    DcgAuthorisationAccessEntry **entries; // the rules shown, in order
    int entryCount, entryCapacity;
    int deletedCount, deletedCapacity;
    Sess_o *session;
    corrSTable_t *fileSpaces; // the file spaces of the node whose rules these are

    DcgAuthorisationAccess();
    ~DcgAuthorisationAccess();
    DcgAuthorisationAccess(const DcgAuthorisationAccess &) = delete;
    DcgAuthorisationAccess &operator=(const DcgAuthorisationAccess &) = delete;

    // Fills the list from the server -> 0 or the code of the session check or the query.
    int cgReadEntries();
    // Defines the new and changed rules, then removes the deleted ones -> 0 or the first failure's code.
    int cgWriteEntries();
    // The list takes the entry in every case: a refused one (duplicate, or with check set not valid on the
    // server, or no room) is deleted after its warning -> 1 added, 0 refused.
    int cgAddEntry(DcgAuthorisationAccessEntry *entry, vrBool_t check);
    // Replaces the entry at index once the server accepts the new one -> 1, or 0 (the new one is deleted).
    int cgChangeEntry(int index, DcgAuthorisationAccessEntry *entry);
    // Removes the entry at index; one that is on the server is kept for removal there -> 0.
    int cgDeleteEntry(int index);
    DcgAuthorisationAccessEntry *cgGetEntry(int index) const;
    int cgGetEntryCount() const { return entryCount; }
    // -> 1, or 0 when the array cannot grow.
    int cgAddToDeleted(DcgAuthorisationAccessEntry *entry);
    // Removes the deleted rules on the server -> 0 or the first failure's code.
    int cgDeleteList();
    // The server's check of a rule -> 0, or -1 after a warning.
    int CheckEntry(DcgAuthorisationAccessEntry *entry);
    // The rule's object pattern as one text: path, delimiter, file name. out holds path and name and two more.
    static void MakeFileString(const DcgAuthorisationAccessEntry *entry, char *out);
    static int stringEqual(const char *a, const char *b);
};
