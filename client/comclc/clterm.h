// Terminal layer of the line editor: raw input on the controlling terminal for the length of one line, single
// bytes read from it, the byte sequences of function and cursor keys turned into key codes by a table chosen
// from TERM, and the two cursor moves that input wrapped over several screen rows needs.
#pragma once
#include <cstdint>
#include <cstdio>

struct clEditor_t;

// Key codes of the editor. A byte that no table row maps keeps its value as a plain character; a mapped key
// carries the row's code and the special mark, which tells codes such as 65 (Up) from the letter "A".
enum : int {
    KEY_CTRL_C = 3,
    KEY_CTRL_D = 4,
    KEY_BEEP = 7,
    KEY_BACKSPACE = 8,
    KEY_TAB_RIGHT = 9,
    KEY_ENTER = 10,
    KEY_CTRL_L = 12,
    KEY_ENTER2 = 13,
    KEY_CTRL_R = 18,
    KEY_CTRL_Z = 26,
    KEY_ESC = 27,
    KEY_INSERT = 51,
    KEY_END = 52,
    KEY_CTRL_LEFT = 53,
    KEY_CTRL_RIGHT = 54,
    KEY_F1 = 59,
    KEY_F3 = 61,
    KEY_UP = 65,
    KEY_DOWN = 66,
    KEY_RIGHT = 67,
    KEY_LEFT = 68,
    KEY_HOME = 72,
    KEY_DELETE = 80,
    KEY_TAB_LEFT = 90,
    KEY_CTRL_DELETE = 147,
};

// Result of psInitialize when standard input is a regular file: the caller reads plain lines instead.
constexpr int PS_STDIN_IS_FILE = 921;

// Enters raw mode on "/dev/tty" (echo and canonical input off, one byte at a time; signals stay on) and
// catches SIGINT so that it only ends a waiting read -> 0; 921 standard input is a regular file; 102 no
// terminal or no memory; -1 the modes of the terminal or of standard output cannot be read.
int psInitialize(clEditor_t *editor);
// Puts back the modes of standard output and of the terminal, closes it, restores SIGINT.
void psCleanUp(clEditor_t *editor);
// The next byte typed, waiting for it; -1 at end of file or when a signal ended the read (the stream's
// end-of-file or error indicator then tells a hang-up from an interrupt, whose indicator is cleared).
int psGetch(clEditor_t *editor);

// Bytes that can be read from the stream without waiting.
int psRemainingBytes(FILE *stream);
// Reads and drops whatever can be read without waiting.
void psScarf(FILE *stream);

// Before mapping: byte 26 suspends the process (SIGTSTP); 4, 12, 18 and 147 set the control flag.
void psPreDetermineControl(clEditor_t *editor, int key, int *control);
// Maps the byte just read, reading the rest of a key sequence from the terminal stream -> the key code; sets
// *special for a mapped key (and *control with it). A sequence that no row can complete gives 7 after a BEL
// and drops all type-ahead. A lone ESC (nothing follows within 800 microseconds) stays an unmarked 27.
int psRemapControlChar(int key, int *control, FILE *terminal, int *special);
// After a key has been handled: both flags cleared.
void psPostDetermineControl(clEditor_t *editor, int key, int *special, int *control);

// Writes the character and advances the caller's cursor: from the last column to the start column of the next
// row, whose indent is written as blanks.
void MoveFwd(int character, int32_t *column, int32_t lastColumn, int32_t startColumn, int32_t *row, int32_t indent);
// From the start column of a continuation row to the last column of the row above, by cursor-up and writing
// that row's characters again from the buffer; nothing when position is in the first row.
void psLineUp(int32_t lastColumn, int32_t indent, const char *buffer, int32_t position, int32_t *column, int32_t *row,
              int32_t length, int32_t startColumn);

// Hooks for a visible insert or overwrite cursor; this platform keeps the terminal's own.
void psDisplayInputCursor();
void psHideInputCursor();
int psGetCursorSize();
int psGetCursorShape();
void psSetCursorShape(int shape);
