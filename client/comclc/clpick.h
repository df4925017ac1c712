// The pick list of vrkc: with PICK, RESTORE, RETRIEVE and DELETE ARCHIVE show the objects their query found as
// a numbered, full-screen list drawn with plain output lines, and the user marks the ones to process before
// anything is done. A mark is the entry's done flag of the restore list (clear = picked), so that the operation
// afterwards processes exactly the picked entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct RestoreObj;
struct restSpec_t;

// What the list is shown for.
enum : int { PK_RESTORE = 0, PK_RETRIEVE = 1, PK_DELETE_ARCHIVE = 2 };
// How pkHighlightEntry marks an entry.
enum : int { PK_CLEAR = 0, PK_PICK = 1, PK_TOGGLE = 2 };
// Offsets that the R and L answers cut from the left of the entries: the default step and the most.
constexpr int PK_SHIFT_STEP = 20;
constexpr int PK_SHIFT_MAX = 1053;
// Width of the size field of an entry.
constexpr int PK_SIZE_WIDTH = 13;

// Shows the list and reads answers until the user goes on (O) or quits (C, Q, end of input) -> 1 to go on with
// the picked entries, 0 to do nothing (also when the list is empty or cannot be shown). Going on leaves in each
// hard-link group of the restore list only its picked members.
int pkPickHandler(RestoreObj *ro, restSpec_t *spec, const char *fileSpaceName, int purpose);
// Builds the pick list from the restore list (name order, hard-link members included) with nothing picked ->
// the number of entries, 0 when it cannot be allocated (the restore pool is then destroyed).
uint32_t pkInitEntries(RestoreObj *ro, restSpec_t *spec);
// Marks entry index (from 1); an index outside the list is ignored.
void pkHighlightEntry(RestoreObj *ro, int index, int how);
// The text of entry index (from 1) into out: date, time, size, the state letter (restore only) and the name;
// empty for an index outside the list. -> 1 when the entry is picked, else 0.
int pkFormatEntry(RestoreObj *ro, restSpec_t *spec, int purpose, std::span<char> out, const char *fileSpaceName,
                  int index);
// The 13-character size field of an object stored through the programming interface (entry from 0) into out
// (at least 14 bytes): "API", a blank, the number in eight columns and the unit.
void ScaleFileSizeForPick(RestoreObj *ro, int zeroBasedIndex, char *out);
// Draws one screen: title, column heading, the entries from top on, padding, the column ruler, the help lines
// and the prompt. rows is the screen's rows less one. -> the page size: entry and padding lines, rows - 8.
int DisplayList(RestoreObj *ro, restSpec_t *spec, int purpose, const char *fileSpaceName, int top, int rows,
                int columns, int offset);
// in from column offset on, cut to width characters, into out (width + 1 bytes, at least 2): empty for a null
// in, a single blank when in is shorter than the offset.
void FitStringToScreenSize(char *out, const char *in, int offset, int width);
// Numbers and ranges of an answer: "3" toggles entry 3, "3+" picks it, "3-" clears it, "2:7+" picks 2 to 7,
// "4:9-" clears 4 to 9; several may follow one another ("2+7+", "1, 5, 8").
void ProcessAnswer(RestoreObj *ro, const char *answer);
