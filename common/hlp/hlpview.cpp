// The help viewer: the menu loop over the help file's topics and the paging of one topic's text. Answers come
// through the command-line client's answer protocol, so the letters that page, leave and continue are those
// the message repository keeps with messages 11162 to 11164. End of input leaves the viewer.
// This object links into the command-line client's library (vrkclc).
#include "common/hlp/hlpview.h"
#include "client/comclc/clprompt.h"
#include "common/hlp/hlpfile.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include <cstdio>
#include <unistd.h>

namespace {

// Results of CheckResp for the menu question: its answer letters in order.
enum { kMenuLeave = 1, kMenuNext = 2, kMenuPrevious = 3 };
// ... and for the question after a page of text.
enum { kPageNext = 1, kPageEnd = 2 };

constexpr int kMenuReservedRows = 5; // heading, empty line and the answer line around a menu page
constexpr int kTextReservedRows = 2; // the empty lines around the question after a page of text

// A number that names no topic: at a terminal the cursor back to the line start with a beep, the line
// blanked; output to a pipe or a file stays plain.
void rejectAnswer()
{
    if (!isatty(STDOUT_FILENO)) return;
    fputs("\r\a", stdout);
    for (int i = 0; i < 79; i++) fputc(' ', stdout);
    fputc('\r', stdout);
    fflush(stdout);
}

} // namespace

void DispHelpIndex(int first, int count)
{
    nlprintf(11162);
    if (first < 0) first = 0;
    for (int i = first; i < first + count && i < HelpIndexCount; i++) {
        printf("            %2d - %.*s\n", i, static_cast<int>(HLP_TITLE_LEN), tocptr[HelpIndex[i]].title);
        fflush(stdout);
    }
    printf("\n");
}

void DispHelpText(const char *text, int rows)
{
    const int width = HelpLineWidth;
    const uint32_t lines = HelpTextLines;
    int page = rows - kTextReservedRows;
    if (page < 1) page = 1;
    uint32_t next = 0;
    int shown = 0;
    for (;;) {
        if (next < lines) {
            printf("%.*s\n", width, text + static_cast<size_t>(next) * width);
            fflush(stdout);
            next++;
            shown++;
        }
        const bool last = next >= lines;
        if (shown < page && !last) continue;
        const unsigned question = last ? 11164 : 11163;
        printf("\n");
        nlprintf(question);
        fflush(stdout);
        printf("\n");
        const int answer = CheckResp(question);
        if (last || answer == kPageEnd || answer == CL_NO_ANSWER) return;
        shown = 0;
        if (answer == kPageNext) {
            ClearScrn();
            // The next page repeats the line that ended this one, so the reader keeps the thread; a page of
            // one line would repeat it for ever.
            if (page > 1) next--;
        }
    }
}

int Help(int kind)
{
    if (helpIsNotInitialized) {
        if (InitHelp(kind) != 0) return -1;
        helpIsNotInitialized = 0;
    }
    int first = 0;
    for (;;) {
        int32_t rows = 0, columns = 0;
        clcGetScreenSize(&rows, &columns);
        int page = rows - kMenuReservedRows;
        if (page < 1) {
            nlprintf(1123);
            return 0;
        }
        if (page > HelpIndexCount) page = HelpIndexCount;

        ClearScrn();
        DispHelpIndex(first, page);
        const int answer = CheckResp(11162);
        if (answer == kMenuLeave || answer == CL_NO_ANSWER) {
            ClearScrn();
            return 0;
        }
        if (answer == kMenuNext) {
            first = first + page < HelpIndexCount ? first + page : 0;
        } else if (answer == kMenuPrevious) {
            if (first == 0) first = HelpIndexCount - page;
            else first = first > page ? first - page : 0;
        } else if (answer <= 0 && -answer < HelpIndexCount) {
            ClearScrn();
            char *text = GetHelpText(HelpIndex[-answer]);
            if (!text) {
                nlprintf(1097);
                return 0;
            }
            DispHelpText(text, rows);
            VRK_FREE(text);
        } else {
            rejectAnswer();
        }
    }
}

void HelpCleanup() {}
