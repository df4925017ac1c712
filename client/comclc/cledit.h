// Line editor of the command-line programs: one input line read at the terminal with cursor movement, insert
// and overwrite, word moves, deletion and recall of the last 20 lines; plain line input when input is not a
// terminal or the EDITOR option is off. One editor per program, linked unchanged into vrkc and vrkadmc.
#pragma once
#include <cstdint>
#include <cstdio>

struct clTermState_t;

// One recorded line. The list ends with an entry without text that stands for the line being typed.
struct clHistEntry_t {
    char *text;
    clHistEntry_t *next; // newer
    clHistEntry_t *prev; // older
};

struct clEditor_t {
    clHistEntry_t *first;     // oldest entry
    clHistEntry_t *current;   // where Up and Down move from; none before the first line
    int32_t maxEntries;       // 20
    int32_t entries;          // recorded lines, the empty last entry not counted
    uint32_t plainInput;      // 1: every line through fgets
    FILE *terminal;           // the terminal of the line being edited
    clTermState_t *termState; // its saved and raw modes
};

constexpr int32_t CL_HISTORY_LINES = 20;

// Makes the editor with an empty history -> 0, or 102 (nothing allocated, *handle null).
int StartEditor(clEditor_t **handle, int plainInput);
// Reads one line into buffer; the caller has written the prompt, promptWidth columns wide. Returns buffer:
// plain input as fgets gives it (with its newline); an edited line without newline, the rest of the buffer
// blanks; "QUIT" for Ctrl-C; the single character ESC for an abandoned line (ESC, F3). Null at end of input,
// when the terminal hangs up, or when it cannot be put into raw mode.
char *Edit(clEditor_t *editor, char *buffer, int32_t size, int32_t promptWidth);
// Frees the history and the editor; null is ignored.
void EndEditor(clEditor_t *editor);
