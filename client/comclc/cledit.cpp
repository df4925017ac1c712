// Line editor with history. Edit keeps the text, the cursor's place in it and its screen position for one
// line; the terminal layer (clterm) supplies raw mode, the key codes and the moves over wrapped rows. The
// history is a list of the last 20 lines that ends in an empty entry for the line being typed.
#include "client/comclc/cledit.h"
#include "client/comclc/clterm.h"
#include "client/comclc/clutil.h"
#include "common/mem/vrkmem.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstring>

namespace {

constexpr int kTabWidth = 5;
constexpr int kTypedLow = 32;
constexpr int kTypedHigh = 168;
constexpr int kDel = 127;

// One line being edited: the caller's buffer, the text in it and the cursor, in the text and on the screen.
struct Line {
    char *buf;
    int32_t size;
    int32_t len = 0;      // characters of text
    int32_t pos = 0;      // the cursor's place in the text
    int32_t col = 0;      // the cursor's screen column
    int32_t row = 0;      // rows below the prompt's row
    int32_t startCol = 0; // the prompt's width, also the indent of continuation rows
    int32_t rows = 0;     // usable rows
    int32_t lastCol = 0;  // last usable column
    bool insert = false;
};

void bell() { fputc(KEY_BEEP, stdout); }

// Writes the character under the cursor again, which moves the cursor one place right.
void stepRight(Line &l)
{
    MoveFwd(static_cast<unsigned char>(l.buf[l.pos]), &l.col, l.lastCol, l.startCol, &l.row, l.startCol);
    l.pos++;
}

void stepLeft(Line &l)
{
    if (l.col == l.startCol && l.row > 0) {
        psLineUp(l.lastCol, l.startCol, l.buf, l.pos, &l.col, &l.row, l.len, l.startCol);
    } else {
        fputc(KEY_BACKSPACE, stdout);
        l.col--;
    }
    l.pos--;
}

void moveTo(Line &l, int32_t target)
{
    while (l.pos > target) stepLeft(l);
    while (l.pos < target) stepRight(l);
}

// Writes the text from the cursor to end; true when the drawing ran into the last usable row (a BEL each
// time), though it is finished anyway.
bool drawTo(Line &l, int32_t end)
{
    if (l.len >= l.size) {
        bell();
        return false;
    }
    bool limited = false;
    while (l.pos < end) {
        int32_t before = l.row;
        stepRight(l);
        if (l.row != before && l.row >= l.rows) {
            bell();
            limited = true;
        }
    }
    return limited;
}

// Blanks cells screen cells from the cursor (writing one blank more) and comes back to the cursor.
void blank(Line &l, int32_t cells)
{
    int32_t from = l.pos;
    for (int32_t i = 0; i <= cells; i++) {
        MoveFwd(' ', &l.col, l.lastCol, l.startCol, &l.row, l.startCol);
        l.pos++;
    }
    while (l.pos > from) stepLeft(l);
}

// Removes the character at the cursor and redraws the rest of the text.
void removeAtCursor(Line &l)
{
    int32_t from = l.pos;
    memmove(l.buf + from, l.buf + from + 1, static_cast<size_t>(l.len - from - 1));
    l.buf[l.len - 1] = ' ';
    drawTo(l, l.len);
    moveTo(l, from);
    l.len--;
}

void typeCharacter(Line &l, int key)
{
    if (!l.insert || l.pos == l.len) {
        if (l.pos >= l.size - 1 || l.row >= l.rows) {
            bell();
            return;
        }
        l.buf[l.pos] = static_cast<char>(key);
        bool atEnd = l.pos == l.len;
        stepRight(l);
        if (atEnd) l.len++;
        return;
    }
    if (l.len >= l.size - 1 || l.row >= l.rows) {
        bell();
        return;
    }
    int32_t at = l.pos;
    MoveFwd(key, &l.col, l.lastCol, l.startCol, &l.row, l.startCol);
    l.pos++;
    for (int32_t i = at; i < l.len; i++) {
        MoveFwd(static_cast<unsigned char>(l.buf[i]), &l.col, l.lastCol, l.startCol, &l.row, l.startCol);
        l.pos++;
    }
    memmove(l.buf + at + 1, l.buf + at, static_cast<size_t>(l.len - at));
    l.buf[at] = static_cast<char>(key);
    l.len++;
    moveTo(l, at + 1);
}

bool isBlank(const Line &l) { return l.buf[l.pos] == ' '; }

void wordRight(Line &l)
{
    while (l.pos < l.len && isBlank(l)) stepRight(l);
    while (l.pos < l.len && !isBlank(l)) stepRight(l);
    while (l.pos < l.len && isBlank(l)) stepRight(l);
}

void wordLeft(Line &l)
{
    while (l.pos > 0 && !isBlank(l)) stepLeft(l);
    while (l.pos > 0 && isBlank(l)) stepLeft(l);
    while (l.pos > 0 && !isBlank(l)) stepLeft(l);
    if (l.pos > 0) stepRight(l);
}

// Shows the text of a history entry (none: the empty line) in place of the line on the screen.
void showRecalled(Line &l, const clHistEntry_t *entry)
{
    int32_t shown = l.len;
    moveTo(l, 0);
    memset(l.buf, ' ', static_cast<size_t>(l.size));
    l.len = 0;
    if (entry->text) {
        size_t n = strlen(entry->text);
        if (n > static_cast<size_t>(l.size - 1)) n = static_cast<size_t>(l.size - 1);
        memcpy(l.buf, entry->text, n);
        l.len = static_cast<int32_t>(n);
    }
    bool limited = drawTo(l, l.len);
    if (l.len < shown && !limited) blank(l, shown - l.len);
}

// Up (older) and Down (newer) through the history; a BEL where there is no line that way.
void recall(clEditor_t *ed, Line &l, bool older)
{
    clHistEntry_t *to = !ed->current ? nullptr : older ? ed->current->prev : ed->current->next;
    if (!to) {
        bell();
        return;
    }
    ed->current = to;
    showRecalled(l, to);
}

clHistEntry_t *lastEntry(clEditor_t *ed)
{
    clHistEntry_t *e = ed->first;
    while (e->next) e = e->next;
    return e;
}

// Back to the history of a new editor: only the empty last entry stays, so nothing has to be allocated.
void emptyHistory(clEditor_t *ed)
{
    clHistEntry_t *last = lastEntry(ed);
    while (ed->first != last) {
        clHistEntry_t *e = ed->first;
        ed->first = e->next;
        VRK_FREE(e->text);
        VRK_FREE(e);
    }
    last->prev = nullptr;
    ed->entries = 0;
}

void record(clEditor_t *ed, const char *text)
{
    clHistEntry_t *last = lastEntry(ed);
    if (text[0] != '\0' && text[0] != KEY_ESC && (!last->prev || strcmp(last->prev->text, text) != 0)) {
        size_t n = strlen(text) + 1;
        auto *copy = static_cast<char *>(VRK_MALLOC(n));
        auto *fresh = static_cast<clHistEntry_t *>(VRK_MALLOC(sizeof(clHistEntry_t)));
        if (!copy || !fresh) {
            if (copy) VRK_FREE(copy);
            if (fresh) VRK_FREE(fresh);
            emptyHistory(ed);
        } else {
            memcpy(copy, text, n);
            last->text = copy;
            fresh->text = nullptr;
            fresh->next = nullptr;
            fresh->prev = last;
            last->next = fresh;
            last = fresh;
            if (++ed->entries > ed->maxEntries) {
                clHistEntry_t *oldest = ed->first;
                ed->first = oldest->next;
                ed->first->prev = nullptr;
                VRK_FREE(oldest->text);
                VRK_FREE(oldest);
                ed->entries = ed->maxEntries;
            }
        }
    }
    // The next Up starts from the newest line.
    ed->current = last;
}

// A line of standard input; a signal that only ended the wait is not the end of the input, an interrupt the
// program noted is.
char *plainLine(char *buffer, int32_t size)
{
    for (;;) {
        if (fgets(buffer, size, stdin)) return buffer;
        if (!ferror(stdin) || errno != EINTR || clUtInterruptPending()) return nullptr;
        clearerr(stdin);
    }
}

enum class Outcome { Going, Enter, Quit, Abandon };

// Acts on one key; the outcome says whether and how the line ends.
Outcome act(clEditor_t *ed, Line &l, int key, int special, int control)
{
    switch (key) {
    case KEY_ENTER: return Outcome::Enter;
    case KEY_CTRL_C: return Outcome::Quit;
    case KEY_BACKSPACE:
        if (l.pos == 0) {
            bell();
            return Outcome::Going;
        }
        stepLeft(l);
        removeAtCursor(l);
        return Outcome::Going;
    case KEY_TAB_RIGHT:
        for (int i = 0; i < kTabWidth && l.pos < l.len; i++) stepRight(l);
        return Outcome::Going;
    default: break;
    }
    if (control) {
        switch (key) {
        case KEY_CTRL_D:
        case KEY_CTRL_DELETE: {
            psScarf(ed->terminal);
            int32_t from = l.pos;
            memset(l.buf + from, ' ', static_cast<size_t>(l.len - from));
            blank(l, l.len - from);
            l.len = from;
            return Outcome::Going;
        }
        case KEY_TAB_LEFT:
            for (int i = 0; i < kTabWidth && l.pos > 0; i++) stepLeft(l);
            return Outcome::Going;
        case KEY_CTRL_L:
        case KEY_CTRL_LEFT:
            psScarf(ed->terminal);
            wordLeft(l);
            return Outcome::Going;
        case KEY_CTRL_R:
        case KEY_CTRL_RIGHT:
            psScarf(ed->terminal);
            wordRight(l);
            return Outcome::Going;
        case KEY_INSERT:
            psScarf(ed->terminal);
            l.insert = !l.insert;
            psSetCursorShape(l.insert ? 1 : 0);
            psDisplayInputCursor();
            return Outcome::Going;
        case KEY_END:
            psScarf(ed->terminal);
            moveTo(l, l.len);
            return Outcome::Going;
        case KEY_HOME:
            psScarf(ed->terminal);
            moveTo(l, 0);
            return Outcome::Going;
        case KEY_F3: return Outcome::Abandon;
        case KEY_UP: recall(ed, l, true); return Outcome::Going;
        case KEY_DOWN: recall(ed, l, false); return Outcome::Going;
        case KEY_RIGHT:
            if (l.pos < l.len) stepRight(l);
            else bell();
            return Outcome::Going;
        case KEY_LEFT:
            if (l.pos > 0) stepLeft(l);
            else bell();
            return Outcome::Going;
        case KEY_DELETE:
            psScarf(ed->terminal);
            if (l.pos < l.len) removeAtCursor(l);
            else bell();
            return Outcome::Going;
        case KEY_F1:
        case KEY_BEEP:
        case KEY_CTRL_Z: return Outcome::Going;
        default: break;
        }
    }
    // DEL is a control character like those below 32: a terminal that does not map it gets nothing typed.
    if (!special && key >= kTypedLow && key <= kTypedHigh && key != kDel) typeCharacter(l, key);
    return Outcome::Going;
}

} // namespace

int StartEditor(clEditor_t **handle, int plainInput)
{
    if (!handle) return RC_INVALID_ARG;
    *handle = nullptr;
    auto *ed = static_cast<clEditor_t *>(VRK_MALLOC(sizeof(clEditor_t)));
    auto *empty = static_cast<clHistEntry_t *>(VRK_MALLOC(sizeof(clHistEntry_t)));
    if (!ed || !empty) {
        if (ed) VRK_FREE(ed);
        if (empty) VRK_FREE(empty);
        return RC_NO_MEMORY;
    }
    *empty = clHistEntry_t{nullptr, nullptr, nullptr};
    *ed = clEditor_t{empty, nullptr, CL_HISTORY_LINES, 0, plainInput ? 1u : 0u, nullptr, nullptr};
    *handle = ed;
    return RC_OK;
}

void EndEditor(clEditor_t *editor)
{
    if (!editor) return;
    clHistEntry_t *e = editor->first;
    while (e) {
        clHistEntry_t *next = e->next;
        if (e->text) VRK_FREE(e->text);
        VRK_FREE(e);
        e = next;
    }
    VRK_FREE(editor);
}

char *Edit(clEditor_t *ed, char *buffer, int32_t size, int32_t promptWidth)
{
    if (!ed || !buffer || size < 1) return nullptr;
    if (ed->plainInput) return plainLine(buffer, size);

    Line l{buffer, size};
    clUtGetScreenSize(&l.rows, &l.lastCol);
    memset(buffer, ' ', static_cast<size_t>(size));
    l.col = l.startCol = promptWidth > 0 ? promptWidth : 0;

    int rc = psInitialize(ed);
    if (rc == PS_STDIN_IS_FILE) {
        ed->plainInput = 1;
        return plainLine(buffer, size);
    }
    if (rc != 0) return nullptr;

    Outcome outcome = Outcome::Going;
    int prevKey = -1, prevSpecial = 0;
    while (outcome == Outcome::Going) {
        if (prevKey == KEY_ESC && !prevSpecial && psRemainingBytes(ed->terminal) == 0) {
            outcome = Outcome::Abandon;
            break;
        }
        int c = psGetch(ed);
        if (c < 0) {
            // A signal only ended the wait, unless the program noted it as an interrupt; a terminal that reports
            // its end has hung up.
            if (feof(ed->terminal) || ferror(ed->terminal) || clUtInterruptPending()) break;
            continue;
        }
        int special = 0, control = 0;
        psPreDetermineControl(ed, c, &control);
        int key = psRemapControlChar(c, &control, ed->terminal, &special);
        clUtGetScreenSize(&l.rows, &l.lastCol);
        outcome = act(ed, l, key, special, control);
        prevKey = key;
        prevSpecial = special;
        fflush(stdout);
        psPostDetermineControl(ed, key, &special, &control);
    }
    if (outcome == Outcome::Going) {
        psCleanUp(ed);
        fputs("\n\r", stdout);
        fflush(stdout);
        return nullptr;
    }

    moveTo(l, l.len);
    if (outcome == Outcome::Quit || outcome == Outcome::Abandon) {
        memset(buffer, ' ', static_cast<size_t>(size));
        const char *text = outcome == Outcome::Quit ? "QUIT" : "\x1b";
        l.len = static_cast<int32_t>(strlen(text)) < size ? static_cast<int32_t>(strlen(text)) : size - 1;
        memcpy(buffer, text, static_cast<size_t>(l.len));
    }
    buffer[l.len] = '\0';
    record(ed, buffer);
    psCleanUp(ed);
    fputs("\n\r", stdout);
    fflush(stdout);
    return buffer;
}
