// The pick list of vrkc. Each answer redraws the whole screen with plain lines, so the list works on any
// terminal and in a pipe; the screen state of one pick session (top entry, horizontal offset, page size) lives
// in the handler, the marks in the entries of the restore list.
#include "client/comclc/clpick.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clquery.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/ut/dates.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The smallest screen the list is drawn on.
constexpr int kMinColumns = 20, kMinRows = 10;
// The entry lines of a drawing are the rows it is given (the usable rows less one) less these; with the title,
// the blank line, the heading, the rule, the ruler, three help lines and the prompt it fills the usable rows.
constexpr int kFrameLines = 8;
// Columns before an entry's text ("x   12. | ") and before the heading's text.
constexpr int kEntryIndent = 12, kHeadingIndent = 10, kRuleIndent = 8;
// An answer line, as ReadAnswer takes it.
constexpr int kAnswerMax = 79;
// Separators of the numbers after R, L and G, and of the numbers and ranges.
constexpr const char *kLetterSeparators = " :,\t\n";
constexpr const char *kRangeSeparators = " +-:,\t\n";
// An entry's text: date, time, size, state, and a name of up to two verb-sized parts.
constexpr size_t kEntryText = 64 + 2 * 1280 + 1024;

restEntry_t *entryAt(const RestoreObj *ro, int index)
{
    if (!ro->pickList || index < 1 || static_cast<uint32_t>(index) > ro->pickCount) return nullptr;
    return ro->pickList[index - 1];
}

// The first number after the answer's letter, or fallback when none follows.
int numberAfterLetter(const char *answer, int fallback)
{
    std::string rest = answer + 1;
    char *save = nullptr;
    const char *token = strtok_r(rest.data(), kLetterSeparators, &save);
    return token ? atoi(token) : fallback;
}

// A message fitted to the width, on a line of its own.
void fittedMessage(unsigned msgno, int width)
{
    char text[NL_MSG_MAX] = "";
    nlsprintf(text, msgno);
    std::vector<char> line(static_cast<size_t>(std::max(width, 1)) + 1);
    FitStringToScreenSize(line.data(), text, 0, width);
    printf("%s\n", line.data());
}

// The column ruler from offset on: each column that is a multiple of ten carries its number.
std::string ruler(int offset, int columns)
{
    std::string r;
    for (int column = offset; static_cast<int>(r.size()) < columns;) {
        if (column % 10 == 0) {
            std::string number = std::to_string(column);
            r += number;
            column += static_cast<int>(number.size());
        } else {
            r += '-';
            ++column;
        }
    }
    return r;
}

// The restore restores the members chained behind the first entry of a hard-link group together with it, and
// passes over a first entry that is done with its chain. So that exactly the picked entries are processed, each
// group becomes the chain of its picked members alone, the first of them leading; a group with none picked
// keeps its first entry, done, without a chain.
void keepPickedGroups(RestoreObj *ro)
{
    uint32_t chained = 0;
    for (uint32_t i = 0; i < ro->count; ++i) {
        restEntry_t *first = ro->restList[i], *lead = nullptr, *last = nullptr;
        for (restEntry_t *e = first, *next = nullptr; e; e = next) {
            next = e->nextLink;
            e->nextLink = nullptr;
            if (e->done) continue;
            if (lead) {
                last->nextLink = e;
                ++chained;
            } else {
                lead = e;
            }
            last = e;
        }
        ro->restList[i] = lead ? lead : first;
    }
    ro->chained = chained;
}

} // namespace

void FitStringToScreenSize(char *out, const char *in, int offset, int width)
{
    if (!in) {
        out[0] = '\0';
        return;
    }
    const size_t length = strlen(in);
    if (offset < 0) offset = 0;
    if (length < static_cast<size_t>(offset)) {
        strcpy(out, " ");
        return;
    }
    const size_t keep = std::min(length - static_cast<size_t>(offset), static_cast<size_t>(std::max(width, 0)));
    memcpy(out, in + offset, keep);
    out[keep] = '\0';
}

void pkHighlightEntry(RestoreObj *ro, int index, int how)
{
    restEntry_t *e = entryAt(ro, index);
    if (!e) return;
    if (how == PK_CLEAR) e->done = 1;
    else if (how == PK_PICK) e->done = 0;
    else if (how == PK_TOGGLE) e->done = e->done ? 0 : 1;
}

uint32_t pkInitEntries(RestoreObj *ro, restSpec_t *)
{
    rpSortUnique(ro);
    const uint32_t slots = ro->count + ro->chained;
    ro->pickList = nullptr;
    ro->pickCount = 0;
    auto **list = slots > 0 && ro->pool != MEMPOOL_INVALID
                      ? static_cast<restEntry_t **>(mpAlloc(ro->pool, static_cast<int32_t>(slots * sizeof(void *))))
                      : nullptr;
    if (!list) {
        if (slots == 0) return 0;
        rmDestroyMemPool(ro);
        printf("\nOut of memory PickList can't be allocated\n");
        return 0;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < ro->count; ++i)
        for (restEntry_t *e = ro->restList[i]; e && n < slots; e = e->nextLink) list[n++] = e;
    rpSortByName(list, n);
    n = static_cast<uint32_t>(std::unique(list, list + n) - list);
    ro->pickList = list;
    ro->pickCount = n;
    for (uint32_t i = 1; i <= n; ++i) pkHighlightEntry(ro, static_cast<int>(i), PK_CLEAR);
    return n;
}

void ScaleFileSizeForPick(RestoreObj *ro, int zeroBasedIndex, char *out)
{
    const restEntry_t *e = entryAt(ro, zeroBasedIndex + 1);
    if (!e) {
        out[0] = '\0';
        return;
    }
    char number[24], unit = ' ';
    clcScaleApiSize(e->attr.size, number, &unit);
    // A number of more than eight digits takes the columns it needs from the end of "API ".
    char tail[32];
    int n = snprintf(tail, sizeof tail, "%8s%c", number, unit);
    const std::string field = std::string("API ").substr(0, static_cast<size_t>(std::max(0, PK_SIZE_WIDTH - n))) + tail;
    // Right-aligned in exactly PK_SIZE_WIDTH columns; a longer field keeps its first columns.
    const size_t width = static_cast<size_t>(PK_SIZE_WIDTH);
    const size_t len = std::min(field.size(), width);
    memset(out, ' ', width - len);
    memcpy(out + (width - len), field.data(), len);
    out[width] = '\0';
}

int pkFormatEntry(RestoreObj *ro, restSpec_t *, int purpose, std::span<char> out, const char *fileSpaceName, int index)
{
    if (out.empty()) return 0;
    out[0] = '\0';
    const restEntry_t *e = entryAt(ro, index);
    if (!e) return 0;
    char date[16] = "", time[16] = "", size[32] = "";
    dateFmt(&e->attr.serverDate, date, time);
    if (e->attr.format == 2) ScaleFileSizeForPick(ro, index - 1, size);
    else I64toCh(e->attr.size, size, 10);
    const char *fs = fileSpaceName ? fileSpaceName : "";
    const char *hl = e->srvPath ? e->srvPath : "";
    const char *ll = e->srvName ? e->srvName : "";
    if (purpose == PK_RESTORE)
        snprintf(out.data(), out.size(), "%s %s %13s  %c   %s%s%s", date, time, size, e->active ? 'A' : 'I', fs, hl,
                 ll);
    else snprintf(out.data(), out.size(), "%s %s %13s   %s%s%s", date, time, size, fs, hl, ll);
    return e->done ? 0 : 1;
}

int DisplayList(RestoreObj *ro, restSpec_t *spec, int purpose, const char *fileSpaceName, int top, int rows,
                int columns, int offset)
{
    ClearScrn();
    const unsigned title = purpose == PK_RESTORE ? 11295 : purpose == PK_RETRIEVE ? 11296 : 11297;
    fittedMessage(title, columns);
    printf("\n");

    std::vector<char> fitted(static_cast<size_t>(std::max(columns, 1)) + 1);
    char text[NL_MSG_MAX] = "";
    nlsprintf(text, purpose == PK_RESTORE ? 11299 : 11298);
    FitStringToScreenSize(fitted.data(), text, offset, columns - kHeadingIndent);
    printf("     #    %s\n", fitted.data());
    printf("%*s%s\n", kRuleIndent, "",
           std::string(static_cast<size_t>(std::max(columns - kRuleIndent, 0)), '-').c_str());

    const int page = rows - kFrameLines;
    int used = 0;
    std::vector<char> entry(kEntryText);
    for (int index = top; used < page; ++index) {
        const int picked = pkFormatEntry(ro, spec, purpose, entry, fileSpaceName, index);
        if (!entry[0]) break;
        FitStringToScreenSize(fitted.data(), entry.data(), offset, columns - kEntryIndent);
        printf("%c%5d. | %s\n", picked ? 'x' : ' ', index, fitted.data());
        ++used;
    }
    for (; used < page; ++used) printf("        | \n");

    FitStringToScreenSize(fitted.data(), ruler(offset, columns).c_str(), 0, columns - kRuleIndent);
    printf("%*s%s\n", kRuleIndent, "", fitted.data());
    fittedMessage(11300, columns);
    fittedMessage(11301, columns);
    fittedMessage(11302, columns);
    nlprintf(11303);
    fflush(stdout);
    return page;
}

void ProcessAnswer(RestoreObj *ro, const char *answer)
{
    std::string copy = answer ? answer : "";
    int start = 0, end = 0; // 0: no range pending
    char *save = nullptr;
    for (char *token = strtok_r(copy.data(), kRangeSeparators, &save); token;
         token = strtok_r(nullptr, kRangeSeparators, &save)) {
        const int number = atoi(token);
        // The character of the answer right after the number: its sign, a separator or the end. (Counting one
        // separator per token instead would lose the place after "4+ ", and "2:4+ 7:9+" would toggle 7.)
        const size_t after = static_cast<size_t>(token - copy.data()) + strlen(token);
        const char follow = answer[after];
        if (follow == ':') {
            start = number;
        } else if (follow == '+' || follow == '-') {
            end = number;
            if (start == 0) start = number;
            for (int i = start; i <= end; ++i) pkHighlightEntry(ro, i, follow == '+' ? PK_PICK : PK_CLEAR);
            start = end = 0;
        } else {
            pkHighlightEntry(ro, number, PK_TOGGLE);
        }
    }
}

int pkPickHandler(RestoreObj *ro, restSpec_t *spec, const char *fileSpaceName, int purpose)
{
    const int count = static_cast<int>(pkInitEntries(ro, spec));
    if (count == 0) return 0;
    int top = 1, offset = 0;
    for (;;) {
        int32_t rows = 0, columns = 0;
        clcGetScreenSize(&rows, &columns);
        if (columns < kMinColumns || rows < kMinRows) {
            nlprintf(1828);
            return 0;
        }
        const int page = DisplayList(ro, spec, purpose, fileSpaceName, top, rows - 1, columns, offset);
        char answer[kAnswerMax + 1] = "";
        ReadAnswer(answer, kAnswerMax);
        // The end of the input is no answer: nothing is done rather than drawing the screen for ever.
        if (!answer[0] && feof(stdin)) return 0;
        switch (nls.ToUpper(static_cast<unsigned char>(answer[0]))) {
        case 'C':
        case 'Q': return 0;
        case 'O': keepPickedGroups(ro); return 1;
        case 'T': top = 1; break;
        case 'B':
            if (top + page <= count) top = count - page + 1;
            break;
        case 'U': top = top - page > 0 ? top - page : 1; break;
        case 'D':
            if (top + page <= count) top += page;
            break;
        case 'R': offset = std::clamp(offset + numberAfterLetter(answer, PK_SHIFT_STEP), 0, PK_SHIFT_MAX); break;
        case 'L': offset = std::clamp(offset - numberAfterLetter(answer, PK_SHIFT_STEP), 0, PK_SHIFT_MAX); break;
        case 'G': {
            const int n = numberAfterLetter(answer, 0);
            if (n >= 1 && n <= count) top = n;
            break;
        }
        case '+':
            for (int i = 1; i <= count; ++i) pkHighlightEntry(ro, i, PK_PICK);
            break;
        case '-':
            for (int i = 1; i <= count; ++i) pkHighlightEntry(ro, i, PK_CLEAR);
            break;
        default: ProcessAnswer(ro, answer); break;
        }
    }
}
