// Terminal layer of the line editor: raw mode for one line, single-byte reads, key sequences by terminal type
// and the cursor moves over wrapped rows. The key table is chosen once per process from TERM; each table is
// ordered by its byte sequences, which the recognition relies on (checked when the program is compiled).
#include "client/comclc/clterm.h"
#include "client/comclc/cledit.h"
#include "client/comclc/clutil.h"
#include "common/mem/vrkmem.h"
#include "common/unx/psos.h"
#include "common/ut/vrktypes.h"
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Modes and SIGINT action of the line being edited.
struct clTermState_t {
    struct termios raw;      // written to the terminal
    struct termios saved;    // the terminal's modes before
    struct termios savedOut; // standard output's modes before
    struct sigaction savedInterrupt;
};

namespace {

constexpr size_t kSeqMax = 7;     // bytes of a row's sequence
constexpr size_t kBufferMax = 10; // bytes of a sequence being read
constexpr uint32_t kEscWaitMicros = 800;

struct keySeqRow_t {
    int32_t code;
    std::array<uint8_t, kSeqMax> seq; // the bytes after the sequence are zero
    uint8_t length;
    const char *name;
};

using B = std::array<uint8_t, kSeqMax>;

// The single control bytes that every terminal type shares; their codes are their values.
// clang-format off
#define CL_SINGLE_BYTES                                                                                      \
    {KEY_CTRL_C, B{0x03}, 1, "Ctrl-C"},         {KEY_CTRL_D, B{0x04}, 1, "Ctrl-D"},                          \
    {KEY_BEEP, B{0x07}, 1, "Beep"},             {KEY_BACKSPACE, B{0x08}, 1, "BackSpace"},                    \
    {KEY_TAB_RIGHT, B{0x09}, 1, "Tab right"},   {KEY_ENTER, B{0x0A}, 1, "Enter key"},                        \
    {KEY_CTRL_L, B{0x0C}, 1, "Ctrl-L"},         {KEY_ENTER2, B{0x0D}, 1, "Enter key 2"},                     \
    {KEY_CTRL_R, B{0x12}, 1, "Ctrl-R"},         {KEY_CTRL_Z, B{0x1A}, 1, "Ctrl-Z"},                          \
    {KEY_ESC, B{0x1B}, 1, "Esc"}

#define CL_ARROWS                                                                                            \
    {KEY_UP, B{0x1B, 0x5B, 0x41}, 3, "Up arrow"},       {KEY_DOWN, B{0x1B, 0x5B, 0x42}, 3, "Down arrow"},    \
    {KEY_RIGHT, B{0x1B, 0x5B, 0x43}, 3, "Right arrow"}, {KEY_LEFT, B{0x1B, 0x5B, 0x44}, 3, "Left arrow"}
// clang-format on

// xterm: Home and End are given the sequences an xterm sends in its normal cursor mode.
constexpr keySeqRow_t kXterm[] = {
    CL_SINGLE_BYTES,
    {KEY_F1, B{0x1B, 0x5B, 0x31, 0x31, 0x7E}, 5, "F1"},
    {KEY_F3, B{0x1B, 0x5B, 0x31, 0x33, 0x7E}, 5, "F3"},
    {KEY_INSERT, B{0x1B, 0x5B, 0x32, 0x7E}, 4, "Insert"},
    CL_ARROWS,
    {KEY_END, B{0x1B, 0x5B, 0x46}, 3, "End"},
    {KEY_HOME, B{0x1B, 0x5B, 0x48}, 3, "Home"},
    {KEY_DELETE, B{0x7F}, 1, "Delete"},
};

constexpr keySeqRow_t kQumterm[] = {
    CL_SINGLE_BYTES,
    {KEY_F1, B{0x1B, 0x5B, 0x30, 0x30, 0x31, 0x71}, 6, "F1"},
    {KEY_F3, B{0x1B, 0x5B, 0x30, 0x30, 0x33, 0x71}, 6, "F3"},
    {KEY_INSERT, B{0x1B, 0x5B, 0x31, 0x33, 0x39, 0x71}, 6, "Insert"},
    {KEY_CTRL_DELETE, B{0x1B, 0x5B, 0x31, 0x34, 0x32, 0x71}, 6, "Ctrl delete"},
    {KEY_END, B{0x1B, 0x5B, 0x31, 0x34, 0x36, 0x71}, 6, "End"},
    {KEY_CTRL_LEFT, B{0x1B, 0x5B, 0x31, 0x35, 0x39, 0x71}, 6, "Ctrl left"},
    {KEY_CTRL_RIGHT, B{0x1B, 0x5B, 0x31, 0x36, 0x38, 0x71}, 6, "Ctrl right"},
    CL_ARROWS,
    {KEY_HOME, B{0x1B, 0x5B, 0x48}, 3, "Home"},
    {KEY_DELETE, B{0x1B, 0x5B, 0x50}, 3, "Delete"},
    {KEY_TAB_LEFT, B{0x1B, 0x5B, 0x5A}, 3, "Tab left"},
};

constexpr keySeqRow_t kDtterm[] = {
    CL_SINGLE_BYTES,
    {KEY_F1, B{0x1B, 0x5B, 0x31, 0x31, 0x7E}, 5, "F1"},
    {KEY_F3, B{0x1B, 0x5B, 0x31, 0x33, 0x7E}, 5, "F3"},
    {KEY_INSERT, B{0x1B, 0x5B, 0x32, 0x7E}, 4, "Insert"},
    {KEY_DELETE, B{0x1B, 0x5B, 0x33, 0x7E}, 4, "Delete"},
    CL_ARROWS,
    {KEY_TAB_LEFT, B{0x1B, 0x5B, 0x5A}, 3, "Tab left"},
};

constexpr keySeqRow_t kIrisAnsi[] = {
    CL_SINGLE_BYTES,
    {KEY_F1, B{0x1B, 0x5B, 0x30, 0x30, 0x31, 0x71}, 6, "F1"},
    {KEY_F3, B{0x1B, 0x5B, 0x30, 0x30, 0x33, 0x71}, 6, "F3"},
    {KEY_INSERT, B{0x1B, 0x5B, 0x31, 0x33, 0x39, 0x71}, 6, "Insert"},
    {KEY_CTRL_DELETE, B{0x1B, 0x5B, 0x31, 0x34, 0x32, 0x71}, 6, "Ctrl delete"},
    {KEY_CTRL_LEFT, B{0x1B, 0x5B, 0x31, 0x35, 0x39, 0x71}, 6, "Ctrl left"},
    {KEY_CTRL_RIGHT, B{0x1B, 0x5B, 0x31, 0x36, 0x38, 0x71}, 6, "Ctrl right"},
    CL_ARROWS,
    {KEY_TAB_LEFT, B{0x1B, 0x5B, 0x5A}, 3, "Tab left"},
    {KEY_DELETE, B{0x7F}, 1, "Delete"},
};

constexpr keySeqRow_t kAnsiTerm[] = {
    CL_SINGLE_BYTES,
    CL_ARROWS,
    {KEY_END, B{0x1B, 0x5B, 0x46}, 3, "End"},
    {KEY_HOME, B{0x1B, 0x5B, 0x48}, 3, "Home"},
    {KEY_INSERT, B{0x1B, 0x5B, 0x4C}, 3, "Insert"},
    {KEY_F1, B{0x1B, 0x5B, 0x4D}, 3, "F1"},
    {KEY_F3, B{0x1B, 0x5B, 0x4F}, 3, "F3"},
    {KEY_TAB_LEFT, B{0x1B, 0x5B, 0x5A}, 3, "Tab left"},
};

constexpr keySeqRow_t kVt100[] = {
    CL_SINGLE_BYTES, {KEY_F1, B{0x1B, 0x4F, 0x50}, 3, "F1"},     {KEY_F3, B{0x1B, 0x4F, 0x52}, 3, "F3"},
    CL_ARROWS,       {KEY_HOME, B{0x1B, 0x5B, 0x48}, 3, "Home"},
};

constexpr keySeqRow_t kLink220[] = {
    CL_SINGLE_BYTES,
    {KEY_F1, B{0x1B, 0x4F, 0x50}, 3, "F1"},
    {KEY_F3, B{0x1B, 0x4F, 0x52}, 3, "F3"},
    {KEY_INSERT, B{0x1B, 0x5B, 0x31, 0x7E}, 4, "Insert"},
    {KEY_HOME, B{0x1B, 0x5B, 0x32, 0x7E}, 4, "Home"},
    {KEY_DELETE, B{0x1B, 0x5B, 0x34, 0x7E}, 4, "Delete"},
    {KEY_END, B{0x1B, 0x5B, 0x35, 0x7E}, 4, "End"},
    CL_ARROWS,
};

#undef CL_SINGLE_BYTES
#undef CL_ARROWS

struct keyTable_t {
    const char *term;
    std::span<const keySeqRow_t> rows;
};

// In the order the names are compared with TERM; the first is also the table of any other terminal.
constexpr keyTable_t kTables[] = {
    {"xterm", kXterm},        {"qumterm", kQumterm}, {"dtterm", kDtterm},   {"iris-ansi", kIrisAnsi},
    {"ansi-term", kAnsiTerm}, {"vt100", kVt100},     {"link220", kLink220},
};

// Rows ascend by their bytes, compared as unsigned values, every row with its length and its zero padding.
constexpr bool ascending(std::span<const keySeqRow_t> rows)
{
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].length == 0 || rows[i].length > kSeqMax) return false;
        for (size_t b = rows[i].length; b < kSeqMax; b++)
            if (rows[i].seq[b] != 0) return false;
        if (i > 0 && rows[i - 1].seq > rows[i].seq) return false;
    }
    return true;
}

constexpr bool allAscending()
{
    for (const keyTable_t &t : kTables)
        if (!ascending(t.rows)) return false;
    return true;
}
static_assert(allAscending(), "every key table must be ordered by its byte sequences");

const keyTable_t *selectedTable;

const keyTable_t &keyTable()
{
    if (!selectedTable) {
        const char *term = getenv("TERM");
        selectedTable = &kTables[0];
        if (term)
            for (const keyTable_t &t : kTables)
                if (strcmp(term, t.term) == 0) {
                    selectedTable = &t;
                    break;
                }
    }
    return *selectedTable;
}

// The row against the sequence read so far: below, equal or above it over the sequence's length. A row
// shorter than the sequence that equals it there can no longer match, so it counts as below.
int compareRow(const keySeqRow_t &row, const uint8_t *seq, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        uint8_t r = i < kSeqMax ? row.seq[i] : 0;
        if (r != seq[i]) return r < seq[i] ? -1 : 1;
    }
    return row.length < length ? -1 : 0;
}

volatile sig_atomic_t editInterrupted;

void noteEditInterrupt(int) { editInterrupted = 1; }

// The next byte of a key sequence, waiting for it; interrupted reads are repeated; -1 when the terminal ends.
int sequenceByte(FILE *terminal)
{
    for (;;) {
        int c = fgetc(terminal);
        if (c != EOF) return c;
        if (!ferror(terminal) || errno != EINTR) return -1;
        clearerr(terminal);
    }
}

void bell()
{
    fputc(KEY_BEEP, stdout);
    fflush(stdout);
}

// Undoes the set-up of psInitialize up to the terminal stream.
void releaseTerminal(clEditor_t *editor)
{
    if (editor->termState) {
        sigaction(SIGINT, &editor->termState->savedInterrupt, nullptr);
        VRK_FREE(editor->termState);
        editor->termState = nullptr;
    }
    if (editor->terminal && editor->terminal != stdin) fclose(editor->terminal);
    editor->terminal = nullptr;
}

} // namespace

int psInitialize(clEditor_t *editor)
{
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) return PS_STDIN_IS_FILE;

    editor->terminal = fopen("/dev/tty", "r");
    if (!editor->terminal) return RC_NO_MEMORY;
    setvbuf(editor->terminal, nullptr, _IONBF, 0);
    editor->termState = static_cast<clTermState_t *>(VRK_MALLOC(sizeof(clTermState_t)));
    if (!editor->termState) {
        releaseTerminal(editor);
        return RC_NO_MEMORY;
    }
    clTermState_t *ts = editor->termState;
    memset(ts, 0, sizeof *ts);

    // No restart flag: an interrupt only makes the waiting read return.
    struct sigaction onInterrupt {};
    onInterrupt.sa_handler = noteEditInterrupt;
    sigemptyset(&onInterrupt.sa_mask);
    onInterrupt.sa_flags = 0;
    editInterrupted = 0;
    sigaction(SIGINT, &onInterrupt, &ts->savedInterrupt);

    const int fd = fileno(editor->terminal);
    if (tcgetattr(fd, &ts->saved) != 0 || tcgetattr(STDOUT_FILENO, &ts->savedOut) != 0) {
        releaseTerminal(editor);
        return -1;
    }
    // Input flags and ISIG stay: CR still arrives as LF where the terminal translates it, and the interrupt
    // and suspend characters still send their signals.
    ts->raw = ts->saved;
    ts->raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    ts->raw.c_cc[VMIN] = 1;
    ts->raw.c_cc[VTIME] = 0;
    (void)tcsetattr(fd, TCSANOW, &ts->raw);
    (void)keyTable();
    return 0;
}

void psCleanUp(clEditor_t *editor)
{
    if (!editor) return;
    if (editor->termState) {
        tcsetattr(STDOUT_FILENO, TCSANOW, &editor->termState->savedOut);
        if (editor->terminal) tcsetattr(fileno(editor->terminal), TCSANOW, &editor->termState->saved);
    }
    releaseTerminal(editor);
}

int psGetch(clEditor_t *editor)
{
    int c = fgetc(editor->terminal);
    if (c != EOF) return c;
    if (ferror(editor->terminal) && errno == EINTR) clearerr(editor->terminal);
    return -1;
}

int psRemainingBytes(FILE *stream)
{
    int waiting = 0;
    if (!stream || ioctl(fileno(stream), FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

void psScarf(FILE *stream)
{
    while (psRemainingBytes(stream) > 0)
        if (fgetc(stream) == EOF) break;
}

void psPreDetermineControl(clEditor_t *, int key, int *control)
{
    if (key == KEY_CTRL_Z) kill(getpid(), SIGTSTP);
    if (key == KEY_CTRL_D || key == KEY_CTRL_L || key == KEY_CTRL_R || key == KEY_CTRL_DELETE) *control = 1;
}

int psRemapControlChar(int key, int *control, FILE *terminal, int *special)
{
    const keyTable_t &table = keyTable();
    uint8_t seq[kBufferMax];
    size_t length = 0;
    if (key == KEY_ESC) {
        // A typed ESC comes alone; a key sequence brings its further bytes at once.
        if (psRemainingBytes(terminal) == 0) {
            psDelay(kEscWaitMicros);
            if (psRemainingBytes(terminal) == 0) return key;
        }
        *special = 1;
        seq[length++] = KEY_ESC;
    } else {
        for (const keySeqRow_t &row : table.rows)
            if (row.length > 0 && row.seq[0] == key) {
                key = row.code;
                *special = 1;
                break;
            }
    }
    if (length > 0) {
        size_t r = 0;
        for (;;) {
            int c = sequenceByte(terminal);
            int cmp = 1;
            if (c >= 0 && length < kBufferMax) {
                seq[length++] = static_cast<uint8_t>(c);
                while (r < table.rows.size() && (cmp = compareRow(table.rows[r], seq, length)) < 0) r++;
                if (r == table.rows.size()) cmp = 1;
            }
            if (cmp > 0) {
                psScarf(terminal);
                bell();
                return KEY_BEEP;
            }
            if (table.rows[r].length == length) {
                key = table.rows[r].code;
                break;
            }
        }
    }
    if (*special) {
        if (key == KEY_ENTER2) key = KEY_ENTER;
        *control = 1;
    }
    return key;
}

void psPostDetermineControl(clEditor_t *, int, int *special, int *control)
{
    *special = 0;
    *control = 0;
}

void MoveFwd(int character, int32_t *column, int32_t lastColumn, int32_t startColumn, int32_t *row, int32_t indent)
{
    fputc(character, stdout);
    // The terminal wraps by itself after the last column; the indent keeps the continuation aligned.
    if (*column >= lastColumn) {
        *column = startColumn;
        ++*row;
        for (int32_t i = 0; i < indent; i++) fputc(' ', stdout);
    } else {
        ++*column;
    }
}

void psLineUp(int32_t lastColumn, int32_t indent, const char *buffer, int32_t position, int32_t *column, int32_t *row,
              int32_t length, int32_t startColumn)
{
    (void)length;
    int32_t from = position - (lastColumn - *column) - 1;
    if (from < 0) return;
    fputs("\x1b[A", stdout);
    --*row;
    while (*column < lastColumn && from < position)
        MoveFwd(static_cast<unsigned char>(buffer[from++]), column, lastColumn, startColumn, row, indent);
}

void psDisplayInputCursor() {}
void psHideInputCursor() {}
int psGetCursorSize() { return 0; }
int psGetCursorShape() { return 0; }
void psSetCursorShape(int) {}
