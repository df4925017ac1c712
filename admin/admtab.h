// Table records of the response stream turned into output lines: a table with headings, underlines and
// columns aligned by type; a list (heading ": " value) when the table does not fit the line; or delimited lines
// for other programs. Values wider than their cell continue on further lines. Also the format context of one
// response display and the line wrapper that texts, titles and string values share.
#pragma once
#include <cstdint>

struct Sess_o;

// One column of the table being shown.
struct columnHdr_t {
    uint32_t width; // display width: the server's, raised to the heading's longest blank-separated word
    uint32_t headingLength;
    uint32_t remaining; // bytes still to show: of the heading first, later of the current value
    uint8_t type;       // value type of the descriptor: it governs the alignment
    char *headingText;  // heap, terminated, client code page; none for an empty heading
    char *position;     // where the text still to show begins
    char *valueBuffer;  // heap text of a value that continues on the next line, or none
};

// The table being shown.
struct tableHdr_t {
    uint32_t columnCount;
    uint32_t lineWidth;      // the width the table is laid out for
    uint32_t gap;            // blanks between columns, 0 to 5
    int listFlag;            // 1: list layout
    uint32_t longestHeading; // list layout
    int32_t currentColumn;   // list layout: the column shown next; -1: a record is done, an empty line is due
    int pending;             // before the rows: headings to show; during the rows: a continuation line is due
    uint8_t codePage;
    uint32_t titleLength;
    uint32_t titleRemaining;
    char *titleText; // heap, terminated
    char *titlePosition;
};

// Context of one response display.
struct respFmtCtx_t {
    tableHdr_t *table;
    columnHdr_t *columns;
    char *pendingText;       // a text read from the stream while it is being wrapped
    char hyphen;             // put in the last column where a word is broken
    int displayMode;         // copy of displayMode
    uint32_t aggregateDepth; // nesting of the aggregate being formatted
};

// Results of the table operations besides 0 and the read codes.
enum : int {
    ADM_FMT_DONE = 1,       // FormatTableTitle, FormatTableHeadings: nothing more to show
    ADM_FMT_END_TABLE = -1, // FormatTableLine: the table has ended
    ADM_FMT_NOFIT = 4,      // an aggregate member did not fit; an unknown delimiter
    ADM_FMT_NOMEM = 5,
};

// The line buffers the operations write into hold this many bytes; no line is longer.
enum : uint32_t { ADM_FMT_LINE_SIZE = 1552 };

// A text of length bytes read from the stream into a new heap buffer (*out), terminated and converted to the
// client's code page -> 0, 5 or a read code (nothing allocated then).
int admReadText(respFmtCtx_t *context, uint32_t length, uint8_t codePage, Sess_o *sess, char **out);

// A fresh context (the hyphen "-", the display mode of the process) and its release (any table included).
void admInitFmtCtx(respFmtCtx_t *context);
void admFreeFmtCtx(respFmtCtx_t *context);

// The next output line of a text into out (terminated), at most width characters, a line end included when the
// text ends the line there. With *position null the *remaining bytes are read from the stream first and kept
// as the context's pending text until they are shown. -> 0, 5 or a read failure code.
int FormatText(respFmtCtx_t *context, char *out, uint32_t width, char **position, uint32_t *remaining, uint8_t codePage,
               Sess_o *sess);

// Reads the table header and the column descriptors and chooses the layout -> 0, 5 or a read code.
int BeginTabularOutput(respFmtCtx_t *context, uint32_t lineWidth, uint8_t codePage, Sess_o *sess);
// The next title line -> 0, or 1 when the title is done.
int FormatTableTitle(respFmtCtx_t *context, char *line, Sess_o *sess);
// The next heading line, then the underline -> 0, or 1 when the headings are done (at once for a list).
int FormatTableHeadings(respFmtCtx_t *context, char *line, Sess_o *sess);
// The next line of the rows -> 0, -1 at the end of the table, 4 for a delimiter other than blank, comma and tab,
// or a failure code. The delimiter is a blank for the table and list layouts.
int FormatTableLine(respFmtCtx_t *context, char *line, Sess_o *sess, char delimiter);
// Frees the table and everything it holds.
void EndTabularOutput(respFmtCtx_t *context);

// Pads text (in place) with blanks to width and moves it right by the whole room (type 2) or half of it (every
// type but 1); an empty text is only padded.
void AlignText(char *text, uint32_t width, uint8_t type);

// One value of column index, whose header has been read, formatted into out (at most width characters); what
// does not fit stays in the column's value buffer -> 0, 4, 5 or a read failure code.
int FormatColumn(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                 Sess_o *sess);
int FormatAggregate(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                    Sess_o *sess);
int FormatString(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                 Sess_o *sess);
int FormatUnsigned(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                   Sess_o *sess);
int FormatInteger(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                  Sess_o *sess);
int FormatFloat(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                Sess_o *sess);
int FormatDate(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
               Sess_o *sess);
int FormatTime(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
               Sess_o *sess);
int FormatDateTime(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
                   Sess_o *sess);
int FormatSkip(respFmtCtx_t *context, const unsigned char *valueHeader, char *out, uint32_t width, uint32_t column,
               Sess_o *sess);
