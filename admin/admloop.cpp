// The command loop of vrkadmc: reading and assembling commands, the client's own commands (leave, macro,
// repeat), output redirection, argument substitution in macros, the confirmation dialogue, and the commit or
// rollback of a macro's unit of work.
#include "admin/admloop.h"
#include "admin/admglob.h"
#include "admin/admresp.h"
#include "admin/admverb.h"
#include "client/comclc/cledit.h"
#include "client/comclc/clutil.h"
#include "common/cu/cusess.h"
#include "common/fio/fiolocal.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/vrktypes.h"
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Runs commands from the terminal, standard input, the command line or nested macro files until
// one asks to leave or the input ends. CommandModeProcessing drives each round: readCommand
// gathers a command in fullcmd, openRedirection and cutRedirection split off its output file, and
// ProcessCommand expands it and either opens a macro or sends it to the server. A macro is not run
// by a nested call: ProcessMacro pushes the file, and the same loop then reads from it. The macro
// stack, fullcmd and the redirection level are shared state, so their updates must stay in step.
FILE *incmds = nullptr;
int macrolevel = 0;
// Entries 0 to macrolevel - 1 are in use, the innermost macro last; incmds is the same stream as
// that last entry.
FILE *inmacro[ADM_MAX_MACROS] = {};
// The command that opened each macro, as an owned copy; substitute takes the macro's arguments
// from it.
char *macrocmd[ADM_MAX_MACROS] = {};
// The highest code met since the outermost macro was opened. readCommand commits the macro's work
// only while this is 0.
int macrorc = 0;
// What the command "=" repeats.
char lastCmdSent[ADM_CMD_SIZE] = "";

namespace {

constexpr uint32_t kAnswerSize = 1000; // a confirmation answer: up to 999 characters
constexpr size_t kExpandSize = PATH_MAX + ADM_TOKEN_SIZE;
// Keeps the argument number within an int: at most 999999 is reached, and further digits are
// skipped.
constexpr int kMaxArgDigits = 6;

bool isQuote(char c) { return c == '"' || c == '\''; }
// Token characters: every byte above the blank but DEL, so that names in other code sets stay whole.
bool tokenChar(char c) { return static_cast<unsigned char>(c) > ' ' && c != 0x7F; }

void stripTrailingControls(char *text)
{
    // Removes the line end and other control characters but stops at a blank, so blanks before the
    // line end stay in the command.
    size_t n = strlen(text);
    while (n > 0 && (static_cast<unsigned char>(text[n - 1]) < ' ' || text[n - 1] == 0x7F)) text[--n] = '\0';
}

void stripTrailingBlanks(char *text)
{
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

// A file name as the command gives it: a quoted name without its quotes.
std::string unquoted(const std::string &token)
{
    // The quotes must be a matching pair at both ends; a single quote character alone is left as
    // it is.
    if (token.size() >= 2 && isQuote(token[0]) && token.back() == token[0]) return token.substr(1, token.size() - 2);
    return token;
}

std::string token(const char *text, int n, int size = ADM_TOKEN_SIZE)
{
    std::vector<char> buffer(static_cast<size_t>(size));
    // An empty result stands for a missing token as well as for one whose quote was never closed.
    return GetAToken(buffer.data(), text, n, size);
}

void endRedirection()
{
    // May be called when no redirection is active, since every step then just restores the resting
    // state.
    if (redirectfileout) fclose(redirectfileout);
    redirectfileout = nullptr;
    redirectfile[0] = '\0';
    redirectlevel = -1;
}

void closeInnermostMacro()
{
    // Needs macrolevel above 0. The level is lowered first, because the innermost macro sits at
    // index macrolevel - 1.
    --macrolevel;
    if (inmacro[macrolevel]) fclose(inmacro[macrolevel]);
    inmacro[macrolevel] = nullptr;
    if (macrocmd[macrolevel]) VRK_FREE(macrocmd[macrolevel]);
    macrocmd[macrolevel] = nullptr;
    incmds = macrolevel > 0 ? inmacro[macrolevel - 1] : stdin;
}

void closeAllMacros()
{
    while (macrolevel > 0) closeInnermostMacro();
    incmds = stdin;
}

void raiseBy(int &level, int result)
{
    // Stores the magnitude, unlike admRaiseMaxrc, which keeps the sign: a level of 4 and a result
    // of -50 give 50.
    int magnitude = abs(result);
    if (magnitude > abs(level)) level = magnitude;
}

// Drops the rest of a line that was read only in part.
void discardRestOfLine(FILE *stream, const char *line)
{
    // A newline in the buffer shows that the line was read whole. Reading on in that case would
    // swallow the next line.
    if (strchr(line, '\n')) return;
    for (int c = fgetc(stream); c != EOF && c != '\n'; c = fgetc(stream)) {}
}

// Complete may come with an empty fullcmd, Dropped means that the reason has been shown and the
// loop should read on, and End stops the loop.
enum class Assembled { Complete, Dropped, End };

// Reads lines until a command is complete in fullcmd (steps of one line each).
Assembled readCommand(Sess_o *sess)
{
    bool continuing = false;
    fullcmd[0] = '\0';
    // Fetched once, since only its length is needed, for the editor to know how wide the prompt
    // is.
    const std::string prompt = admMessageText(NLMSG(18023));
    for (;;) {
        // Prompts appear only when a person types the command: macros and redirected standard
        // input get none.
        if (macrolevel == 0 && !clUtIsStdinRedirected()) {
            if (!continuing) {
                OutMsg(NLMSG(11281), 0);
                OutMsg(NLMSG(18023), 0);
                fflush(stdout);
            } else {
                OutMsg(NLMSG(18024), 0);
            }
            const clientOptions *o = optGetThreadOptionP();
            if (o && o->adminPromptNl) OutMsg(NLMSG(11281), 0);
        }
        char line[ADM_READ_SIZE] = "";
        char *got;
        if (macrolevel > 0) got = fgets(line, ADM_READ_SIZE, incmds);
        else if (editorHandle) got = Edit(editorHandle, line, ADM_READ_SIZE, static_cast<int32_t>(prompt.size()));
        else got = fgets(line, ADM_READ_SIZE, stdin);

        if (!got) {
            if (macrolevel == 0) {
                if (!clUtIsStdinRedirected()) OutMsg(NLMSG(8025), 0);
                return Assembled::End;
            }
            // The end of a macro file is not the end of input; reading goes on in the enclosing
            // macro or at standard input.
            closeInnermostMacro();
            // A redirection given on the macro command itself lasts until that macro ends. Opened
            // at level 0, it stays while the macro runs at level 1 and is closed here once the
            // level is back to 0.
            if (redirectlevel != -1 && macrolevel <= redirectlevel) endRedirection();
            // The macro ended after a continuation mark. The unfinished command is discarded
            // rather than joined to a line of the enclosing input, and the code put into macrorc
            // prevents the commit below.
            if (continuing) {
                OutMsg(NLMSG(8024), 0);
                macrorc = ADM_RC_DROPPED;
                fullcmd[0] = '\0';
                continuing = false;
            }
            if (macrolevel == 0) {
                incmds = stdin;
                // The outermost macro has ended. Its commands were sent without commit, so the
                // unit of work is committed now, unless a command failed or each was committed by
                // itself.
                if (!itemcommit && macrorc == 0) {
                    snprintf(fullcmd, sizeof fullcmd, "%s", CommitCmd);
                    // A unit of work that the server could not commit is a failure of the run.
                    int rc = ProcessCommand(sess, CommitCmd, 0);
                    if (rc != ADM_RC_LEAVE) raiseBy(maxrc, rc);
                    fullcmd[0] = '\0';
                }
                // In batch mode the macro came from the one command of the run, so nothing more is
                // read after it.
                if (mode == ADM_MODE_BATCH) return Assembled::End;
            }
            continue;
        }

        if (fileout && outlist && macrolevel == 0) {
            // The mask can be longer than the password it replaces, so the copy needs more room
            // than the line: a password of one character grows by seven.
            char kept[ADM_READ_SIZE + 16];
            fputs(admHidePassword(line, kept, sizeof kept), outlist);
            if (!strchr(kept, '\n')) fputc('\n', outlist);
        }
        // The length is tested on the line as it was read, because discardRestOfLine looks for the
        // newline that the later steps remove.
        if (strlen(line) > ADM_LINE_MAX) {
            OutMsg(NLMSG(8026), 0, static_cast<int>(ADM_LINE_MAX));
            discardRestOfLine(macrolevel > 0 ? incmds : stdin, line);
            return Assembled::Dropped;
        }
        int parsed = ParseString(line, line);
        if (parsed == -1) {
            OutMsg(NLMSG(1043), 0);
            return Assembled::Dropped;
        }
        if (parsed == -2) {
            OutMsg(NLMSG(8027), 0);
            return Assembled::Dropped;
        }
        stripTrailingControls(line);
        // An empty line completes the command as it stands, so after a continuation mark it sends
        // what has been gathered so far.
        if (line[0] == '\0') return Assembled::Complete;

        bool more = false;
        size_t last = strlen(line);
        while (last > 0 && line[last - 1] == ' ') --last;
        // A hyphen or backslash as the last character other than a blank asks for another line.
        // The mark and the blanks behind it go, while the blanks before it stay and separate the
        // words.
        if (last > 0 && (line[last - 1] == '-' || line[last - 1] == '\\')) {
            line[last - 1] = '\0';
            more = true;
        }

        const char *add = line;
        const char *first = line + strspn(line, " ");
        size_t have = strlen(fullcmd);
        size_t end = have;
        while (end > 0 && fullcmd[end - 1] == ' ') --end;
        // For example, a line "abc" with a continuation mark followed by a line "def" gives the
        // single string "abcdef". Blanks between the first closing quote and the mark are dropped
        // as well.
        if (isQuote(*first) && end > 0 && fullcmd[end - 1] == *first) {
            // A quoted string goes on across the lines: the closing quote and the opening one meet and vanish.
            fullcmd[end - 1] = '\0';
            have = end - 1;
            add = first + 1;
        }
        // Leaves room for the terminator: the joined text may have 1,499 characters, and the
        // 1,500th causes the command to be dropped.
        if (have + strlen(add) >= ADM_CMD_SIZE) {
            OutMsg(NLMSG(8028), 0, static_cast<int>(ADM_CMD_SIZE));
            return Assembled::Dropped;
        }
        memcpy(fullcmd + have, add, strlen(add) + 1);
        if (!more) return Assembled::Complete;
        continuing = true;
    }
}

// Cuts the redirection from a command: every ">" (or ">>") outside quotes followed by a blank or a quote and
// preceded by a blank ends the command; one preceded by a backslash stays as text, the backslash a blank.
void cutRedirection(char *cmd)
{
    const size_t len = strlen(cmd);
    // Quoted positions are marked in a pass from the left, since whether a character is quoted
    // depends on what precedes it; the cutting pass below can then run from the right.
    std::vector<bool> quoted(len + 1, false);
    char quote = 0;
    for (size_t i = 0; i < len; ++i) {
        if (quote) {
            quoted[i] = true;
            if (cmd[i] == quote) quote = 0;
        } else if (isQuote(cmd[i])) {
            quote = cmd[i];
            quoted[i] = true;
        }
    }
    for (size_t i = len; i-- > 0;) {
        if (cmd[i] != '>' || quoted[i]) continue;
        const char next = cmd[i + 1];
        if (next != ' ' && !isQuote(next)) continue;
        // For ">>" the scan meets the second character first and steps back to the first, so both
        // are cut together.
        size_t start = i > 0 && cmd[i - 1] == '>' && !quoted[i - 1] ? i - 1 : i;
        if (start == 0) break;
        // In "query x > out" the blank before ">" becomes the terminator, leaving "query x". The
        // scan goes on to the left, so an earlier redirection in the same command is cut too.
        if (cmd[start - 1] == ' ') cmd[start - 1] = '\0';
        else if (cmd[start - 1] == '\\') cmd[start - 1] = ' ';
        i = start;
    }
}

// Recognises the redirection of the command in fullcmd -> 0, or 11 (not run).
int openRedirection()
{
    // The search starts at the second token, since the first is the command word. It needs the
    // text before cutRedirection has shortened it.
    for (int t = 2;; ++t) {
        std::string word = token(fullcmd, t);
        if (word.empty()) return RC_OK;
        // With one character wanted and one allowed, only ">" itself matches here. An escaped "\>"
        // is a different token and is passed over.
        const bool write = ValidateParam(word.c_str(), ">", 1, 0, 0);
        const bool append = !write && ValidateParam(word.c_str(), ">>", 2, 0, 0);
        if (!write && !append) continue;
        std::string name = unquoted(token(fullcmd, t + 1));
        if (name.empty()) {
            OutMsg(NLMSG(8037), 0);
            return ADM_RC_BAD_REDIRECT;
        }
        // An outer redirection stays in force: the new one is refused with a message, but the
        // result is 0 and the command still runs.
        if (redirectlevel != -1) {
            OutMsg(NLMSG(8008), 0);
            return RC_OK;
        }
        // A name too long for redirectfile is treated like a file that cannot be opened; 100
        // characters are accepted, 101 are not.
        FILE *f = name.size() < ADM_FILENAME_SIZE ? fopen(name.c_str(), write ? "w" : "a") : nullptr;
        if (!f) {
            OutMsg(NLMSG(8038), 0, name.c_str());
            return ADM_RC_BAD_REDIRECT;
        }
        // Without buffering, each text is passed on to the file as OutText writes it.
        setvbuf(f, nullptr, _IONBF, 0);
        redirectfileout = f;
        snprintf(redirectfile, sizeof redirectfile, "%s", name.c_str());
        OutMsg(NLMSG(18047), 0, redirectfile);
        // The level decides how long the redirection lasts: it ends when a command or macro
        // finishes and macrolevel is no higher than this.
        redirectlevel = macrolevel;
        return RC_OK;
    }
}

// The command rebuilt from its tokens, each expanded as a file-space name -> false when it grows too long.
bool rebuild(char *cmd)
{
    std::string out;
    std::vector<char> expanded(kExpandSize);
    for (int t = 1;; ++t) {
        std::string word = token(cmd, t);
        if (word.empty()) break;
        expanded[0] = '\0';
        fioFileSpaceExpand(word.c_str(), expanded.data());
        if (expanded[0]) word = expanded.data();
        out += word;
        // A quote ends a token, so owner="a b" arrives as two tokens, owner= and "a b". Leaving
        // out the blank after "=" joins them again.
        if (word.back() != '=') out += ' ';
        if (out.size() >= ADM_CMD_SIZE) return false;
    }
    memcpy(cmd, out.c_str(), out.size() + 1);
    return true;
}

// Replaces %n outside quotes by token n + 2 of the command that opened the innermost macro.
bool substitute(char *cmd)
{
    // Called only inside a macro, as the index needs macrolevel of at least 1.
    const char *opener = macrocmd[macrolevel - 1] ? macrocmd[macrolevel - 1] : "";
    std::string out;
    char quote = 0;
    for (const char *p = cmd; *p;) {
        if (quote) {
            if (*p == quote) quote = 0;
            out += *p++;
        } else if (isQuote(*p)) {
            quote = *p;
            out += *p++;
        } else if (*p == '%' && isdigit(static_cast<unsigned char>(p[1]))) {
            // All digits after the sign are read, so %12 means argument 12 and not argument 1
            // followed by a 2.
            int n = 0, digits = 0;
            for (++p; isdigit(static_cast<unsigned char>(*p)); ++p)
                if (++digits <= kMaxArgDigits) n = n * 10 + (*p - '0');
            // Token 1 is the macro command and token 2 the file name, so %1 takes token 3. A
            // missing argument inserts nothing, and the inserted text is not searched for further
            // arguments.
            out += token(opener, n + 2);
        } else {
            out += *p++;
        }
        if (out.size() >= ADM_CMD_SIZE) return false;
    }
    memcpy(cmd, out.c_str(), out.size() + 1);
    return true;
}

} // namespace

namespace {

// Where the wanted token (from 1) of text is -> false when there is none or it is a quote left open.
bool tokenSpan(const char *text, int wanted, const char **where, size_t *length)
{
    const char *p = text;
    for (int n = 1; *p; ++n) {
        while (*p && !tokenChar(*p)) ++p;
        if (!*p) break;
        const char *start = p;
        size_t span;
        bool whole = true;
        // A quoted string is one token with its quotes, blanks included. Outside quotes a token
        // ends at a blank, a control character or the start of a quoted string.
        if (isQuote(*p)) {
            const char *close = strchr(p + 1, *p);
            if (close) {
                span = static_cast<size_t>(close - start) + 1;
                p = close + 1;
            } else {
                // An open quote uses up the rest of the text, so neither this token nor any later
                // one can be found.
                whole = false;
                span = 0;
                p += strlen(p);
            }
        } else {
            while (*p && tokenChar(*p) && !isQuote(*p)) ++p;
            span = static_cast<size_t>(p - start);
        }
        if (n == wanted) {
            *where = start;
            *length = span;
            return whole;
        }
    }
    return false;
}

// An abbreviation of keyword (any case) of at least minimum letters.
bool abbreviates(const std::string &word, const char *keyword, size_t minimum)
{
    const size_t n = word.size();
    // A keyword must be given in upper case, as only the word's letters are converted. With a
    // minimum of 3, "upd" matches UPDATE and "up" does not.
    if (n < minimum || n > strlen(keyword)) return false;
    for (size_t i = 0; i < n; ++i)
        if (toupper(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
    return true;
}

} // namespace

char *GetAToken(char *destination, const char *text, int wanted, int size)
{
    // With a size below 1 there is no room even for the terminator, so the destination is left
    // untouched.
    if (size < 1) return destination;
    destination[0] = '\0';
    const char *start = nullptr;
    size_t length = 0;
    if (!tokenSpan(text, wanted, &start, &length)) return destination;
    // A token that does not fit is cut without notice, which matters to callers that pass a small
    // size.
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    memcpy(destination, start, length);
    destination[length] = '\0';
    return destination;
}

bool admIsPasswordCommand(const char *verb, const char *object)
{
    return (abbreviates(verb, "REGISTER", 3) || abbreviates(verb, "UPDATE", 3)) &&
           (abbreviates(object, "NODE", 1) || abbreviates(object, "ADMIN", 1));
}

bool admPasswordSpan(const char *command, size_t *offset, size_t *length)
{
    const char *text = command ? command : "";
    const char *start = nullptr;
    // The password is the fourth token, after the verb, the object and the name. Offset and length
    // describe the token in the original text, including any quotes around it.
    if (!admIsPasswordCommand(token(text, 1).c_str(), token(text, 2).c_str()) || !tokenSpan(text, 4, &start, length))
        return false;
    *offset = static_cast<size_t>(start - text);
    return true;
}

char *admHidePassword(const char *command, char *out, size_t size)
{
    if (!out || size == 0) return out;
    const char *text = command ? command : "";
    size_t offset = 0, length = 0;
    // The command "reg node abc secret x" becomes "reg node abc ******** x". The mask has a fixed
    // width, so it does not show how long the password is.
    if (admPasswordSpan(text, &offset, &length))
        snprintf(out, size, "%.*s********%s", static_cast<int>(offset), text, text + offset + length);
    else snprintf(out, size, "%s", text);
    return out;
}

int ParseString(char *destination, const char *source)
{
    // The write position never passes the read position, so source and destination may be the same
    // buffer, as readCommand uses it.
    size_t out = 0;
    char quote = 0;
    bool comment = false;
    for (size_t i = 0; source[i];) {
        const char c = source[i];
        if (comment) {
            // Quotes inside a comment have no meaning, and a comment start inside quotes is
            // ordinary text. Comments are recognised only while a macro is open.
            if (c == '*' && source[i + 1] == '/') {
                comment = false;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (macrolevel > 0 && c == '/' && source[i + 1] == '*') {
            comment = true;
            i += 2;
            continue;
        } else if (isQuote(c)) {
            quote = c;
        }
        destination[out++] = c;
        ++i;
    }
    destination[out] = '\0';
    // The destination holds a terminated text even when the result reports an open quote (-1) or
    // an open comment (-2). Neither state carries over to the next call, so a comment must end on
    // its own line.
    if (quote) return -1;
    if (comment) return -2;
    return static_cast<int>(out);
}

int ValidateParam(const char *word, const char *keyword, int minimum, int wantsValue, int maxValue)
{
    // The check protects the fixed copy below; a word that is too long counts as no match.
    if (strlen(word) >= ADM_TOKEN_SIZE) return 0;
    char copy[ADM_TOKEN_SIZE];
    if (ParseString(copy, word) < 0) return 0;
    UpperCase(copy);
    if (char *equals = strchr(copy, '=')) {
        // The value after "=" must be wanted, not empty and at most maxValue characters long. It
        // is then cut off, so that only the keyword is compared.
        if (!wantsValue || equals[1] == '\0' || strlen(equals + 1) > static_cast<size_t>(maxValue)) return 0;
        *equals = '\0';
    } else if (wantsValue) {
        return 0;
    }
    std::string key(keyword);
    UpperCase(key.data());
    const size_t n = strlen(copy);
    // The word may be shortened down to minimum characters but not be longer than the keyword.
    // This keeps ">" and ">>" apart, although one begins with the other.
    if (n < static_cast<size_t>(minimum) || n > key.size()) return 0;
    return strncmp(copy, key.c_str(), n) == 0 ? 1 : 0;
}

int ProcessMacro(const char *text)
{
    if (macrolevel >= static_cast<int>(ADM_MAX_MACROS)) {
        OutMsg(NLMSG(1145), 0);
        return ADM_RC_MACRO;
    }
    std::string name = unquoted(token(text, 2));
    if (name.empty()) {
        OutMsg(NLMSG(8031), 0);
        return ADM_RC_MACRO;
    }
    FILE *f = fopen(name.c_str(), "r");
    if (!f) {
        OutMsg(NLMSG(1146), 0, name.c_str());
        return ADM_RC_MACRO;
    }
    // The caller's text is a local buffer, while the arguments are needed as long as the macro is
    // open; closeInnermostMacro frees the copy.
    char *copy = VRK_STRDUP(text);
    if (!copy) {
        OutMsg(NLMSG(8032), 0, name.c_str());
        fclose(f);
        return ADM_RC_MACRO;
    }
    // Nested macros share the unit of work of the outermost one, so opening them must not erase an
    // earlier failure. No shared state changes until the file and the copy are both there.
    if (macrolevel == 0) macrorc = 0;
    inmacro[macrolevel] = f;
    macrocmd[macrolevel] = copy;
    ++macrolevel;
    incmds = f;
    return RC_OK;
}

int SendCommandToServer(Sess_o *sess, const char *text, int echo, int confirm)
{
    // A session lost since the last command is noticed here and signed on again before anything is
    // sent. If that fails, the loop is told to leave, with the ping's code kept in maxrc.
    int rc = cuPing(sess);
    if (rc != RC_OK) {
        CloseServerSession(sess);
        if (EstablishServerSession(sess) != RC_OK) {
            admRaiseMaxrc(rc);
            OutMsg(NLMSG(8041), 0);
            return ADM_RC_LEAVE;
        }
    }
    char cmd[ADM_CMD_SIZE];
    snprintf(cmd, sizeof cmd, "%s", text);
    stripTrailingBlanks(cmd);
    if (cmd[0] == '\0') return RC_OK;
    // "=" repeats the last command and does nothing when there is none. Any other command is
    // remembered before it is sent, so one that fails can be repeated too.
    if (strcmp(cmd + strspn(cmd, " "), "=") == 0) {
        if (lastCmdSent[0] == '\0') return RC_OK;
        snprintf(cmd, sizeof cmd, "%s", lastCmdSent);
    } else {
        snprintf(lastCmdSent, sizeof lastCmdSent, "%s", cmd);
    }
    // The echo is shown where nobody typed the command at a prompt, that is in batch mode and
    // macros, or everywhere with echoall. It follows a redirection.
    if (echoall || (echo && (mode == ADM_MODE_BATCH || macrolevel > 0))) {
        char shown[ADM_CMD_SIZE + 16];
        OutMsg(NLMSG(8000), 1, admHidePassword(cmd, shown, sizeof shown));
    }
    // Inside a macro commands are left uncommitted so that they can be committed or rolled back
    // together; itemcommit turns that off.
    const uint8_t commit = macrolevel == 0 || itemcommit ? 1 : 0;
    rc = cuAdmCmd(sess, cmd, commit, static_cast<uint8_t>(confirm ? 1 : 0));
    if (rc == RC_OK) {
        std::string first = token(cmd, 1, ADM_FIRST_TOKEN_SIZE);
        // The server's halt needs no answer: the program ends with the server.
        const std::string halt = admMessageText(NLMSG(18006));
        if (!confirm && ValidateParam(first.c_str(), halt.c_str(), 4, 0, 0)) return ADM_RC_LEAVE;
        return ProcessCommandResponse(sess);
    }
    // With echo 0 a failure is only returned. Otherwise it is reported and the session is renewed,
    // so that the next command does not meet the failed one; the original code is still returned
    // unless the new sign-on fails.
    if (echo) {
        admRaiseMaxrc(rc);
        DisplayErrorMessage(rc);
        CloseServerSession(sess);
        if (EstablishServerSession(sess) != RC_OK) return ADM_RC_LEAVE;
    }
    return rc;
}

int ProcessCommand(Sess_o *sess, const char *text, int echo)
{
    char cmd[ADM_CMD_SIZE];
    snprintf(cmd, sizeof cmd, "%s", text);
    std::string first = token(cmd, 1, ADM_FIRST_TOKEN_SIZE);
    if (ValidateParam(first.c_str(), admMessageText(NLMSG(18003)).c_str(), 4, 0, 0)) return ADM_RC_LEAVE;
    // At the terminal level the command is rebuilt from its tokens, and in a macro its arguments
    // are inserted. The rollback command is exempt at level 0 and goes out as it was formatted.
    if ((macrolevel == 0 && strcmp(text, RollbackCmd) != 0 && !rebuild(cmd)) || (macrolevel > 0 && !substitute(cmd))) {
        OutMsg(NLMSG(8030), 0, static_cast<int>(ADM_CMD_SIZE));
        return ADM_RC_TOO_LONG;
    }
    // Read again, because substitution can change the first word: a line that begins with %1 may
    // turn into a macro command.
    first = token(cmd, 1, ADM_FIRST_TOKEN_SIZE);
    if (ValidateParam(first.c_str(), admMessageText(NLMSG(18004)).c_str(), 5, 0, 0)) return ProcessMacro(cmd);

    // Confirmation needs a person at the prompt, so batch runs, macros and justdoit send the
    // command without asking for it.
    const int confirm = mode == ADM_MODE_INTERACTIVE && macrolevel == 0 && !justdoit;
    int result = SendCommandToServer(sess, cmd, echo, confirm);
    if (result != ADM_RESULT_CONFIRM || !confirm) return result;
    const std::string yes = admMessageText(NLMSG(11088)), no = admMessageText(NLMSG(11089));
    for (;;) {
        OutMsg(NLMSG(11005), 0);
        OutMsg(NLMSG(11166), 0);
        char answer[kAnswerSize];
        // Input that has ended can give no answer: the command is not run, as after "no".
        if (!fgets(answer, sizeof answer, stdin)) return RC_OK;
        discardRestOfLine(stdin, answer);
        stripTrailingControls(answer);
        // The first sending only brought back the request to confirm; a "yes" sends the same
        // command again with the confirmation turned off. One letter is enough, and an empty or
        // unknown answer repeats the question.
        if (ValidateParam(answer, yes.c_str(), 1, 0, 0)) return SendCommandToServer(sess, cmd, echo, 0);
        if (ValidateParam(answer, no.c_str(), 1, 0, 0)) return RC_OK;
    }
}

void CommandModeProcessing(Sess_o *sess)
{
    incmds = stdin;
    if (!editorHandle) StartEditor(&editorHandle, clUtUseFget());
    // A command given at the start is run first without reading any; it is recognised by fullcmd
    // not being empty.
    bool fromCommandLine = fullcmd[0] != '\0';
    for (;;) {
        // The safe point of the loop: an interrupt noted meanwhile ends the program here.
        clUtCheckInterrupt();
        if (!fromCommandLine) {
            Assembled a = readCommand(sess);
            clUtCheckInterrupt();
            if (a == Assembled::End) break;
            if (a == Assembled::Dropped) {
                fullcmd[0] = '\0';
                continue;
            }
        }
        fromCommandLine = false;
        if (mode == ADM_MODE_BATCH && macrolevel == 0) {
            // This command did not pass through readCommand, so its quotes are checked here.
            int parsed = ParseString(fullcmd, fullcmd);
            if (parsed < 0) {
                OutMsg(parsed == -1 ? NLMSG(1043) : NLMSG(8027), 0);
                fullcmd[0] = '\0';
                continue;
            }
        }
        if (openRedirection() != RC_OK) {
            fullcmd[0] = '\0';
            continue;
        }
        if (batchRedirectOutput && redirectlevel == -1) redirectlevel = macrolevel;
        // The redirection has been opened by now, and its text must go before the command is
        // expanded and sent.
        cutRedirection(fullcmd);

        // Delimited output that goes to a file should hold data only, so the echo is turned off
        // when both conditions are met.
        const int echo = (commadelim || tabdelim) && (redirectlevel != -1 || fileout) ? 0 : 1;
        const int result = ProcessCommand(sess, fullcmd, echo);
        // After an ordinary command the level is unchanged and the redirection ends. A macro
        // command has just raised the level, so its redirection stays open for the macro's
        // commands.
        if (redirectlevel != -1 && macrolevel <= redirectlevel) endRedirection();

        if (result != RC_OK && result != ADM_RC_LEAVE) {
            OutMsg(NLMSG(8001), 0, result);
            // Formatted before the call, because ProcessCommand recognises the rollback by
            // comparing its text with RollbackCmd.
            admFormatUowCommand(RollbackCmd, NLMSG(18002));
            ProcessCommand(sess, RollbackCmd, 0);
        }
        // Any result but 0, leaving included, gives up all open macros when they form one unit of
        // work. With itemcommit the macro goes on with its next command.
        if (result != RC_OK && macrolevel > 0 && !itemcommit) {
            closeAllMacros();
            endRedirection();
            OutMsg(NLMSG(8029), 0);
        }
        // Leaving is a request and not a failure, so it does not affect the exit code.
        if (result != ADM_RC_LEAVE) {
            raiseBy(maxrc, result);
            if (macrolevel > 0) raiseBy(macrorc, result);
        }
        if (result == ADM_RC_LEAVE) break;
        // Batch mode ends after its one command, but if that command opened a macro the level is
        // above 0 and the loop goes on to read it.
        if (mode == ADM_MODE_BATCH && macrolevel == 0) break;
        fullcmd[0] = '\0';
    }
}
