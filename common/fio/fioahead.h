// Directory read-ahead for a walk: helper threads read the directories the walk is expected to visit next (the
// name of each entry and its lstat record) while the walk waits for the server or compares what it has, so that
// the walk's own scan of such a directory makes no system calls. The walk tells the read-ahead where it goes
// (fioAheadHint) and takes a directory's listing when it comes there (fioAheadTake); a directory it passes by is
// dropped. What is held stays small: a few dozen listings and a bounded number of bytes, and a listing older
// than two seconds is read again by the walk itself.
// All functions are called by the walk's thread only; the helpers make nothing but open, read-directory, stat
// and close calls and touch nothing of the walk.
#pragma once
#include <sys/stat.h>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct fioAheadListing;

// Starts the helpers -> true; false when a read-ahead is already running or no helper could be started (the
// walk then reads every directory itself).
bool fioAheadBegin();
// Stops the helpers and drops every listing not taken. Nothing when none is running.
void fioAheadEnd();
bool fioAheadActive();

// The walk visits these directories (whole paths) next, in this order and before anything hinted earlier.
void fioAheadHint(std::span<const std::string> paths);

// The listing of the directory at path when it was read ahead (waiting while a helper reads it), else nullptr:
// not hinted, not read yet, unreadable, too large or too old. Every directory hinted before it and not taken is
// dropped. The caller frees the listing.
fioAheadListing *fioAheadTake(const char *path);
void fioAheadFree(fioAheadListing *listing);

// Entry i of a listing in the order the directory gave them ("." and ".." left out) -> false past the end. *st gets
// the entry's lstat record when *error is 0 (the fields the attribute record is made of: device, inode, mode, links,
// owner, group, special device, size and the three times in seconds; the others zero), else *error is the errno of
// that call.
bool fioAheadEntry(const fioAheadListing *listing, size_t i, const char **name, struct stat *st, int *error);

// Listings taken since the read-ahead began, takes that found none, and the listings held now.
struct fioAheadCounts {
    uint64_t taken;
    uint64_t missed;
    uint64_t held;
};
fioAheadCounts fioAheadCounters();
