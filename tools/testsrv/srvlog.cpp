// Verb log and server log of the test server (see srvlog.h): a mutex keeps lines from different session
// threads apart; a line is flushed at once, or with the lines its thread holds back.
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvverb.h"
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace tsrv {

namespace {
std::mutex gMutex;
FILE *gVerbs = nullptr;
FILE *gServer = nullptr;
std::string gVerbsPath;
uint64_t gVerbsMax = 0;
uint64_t gVerbsSize = 0;

void stamp(char *out, size_t size)
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    struct tm tm {};
    localtime_r(&tv.tv_sec, &tm);
    snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
             tm.tm_min, tm.tm_sec, static_cast<long>(tv.tv_usec / 1000));
}

constexpr size_t kHeldMost = 64 * 1024; // held lines are flushed once they come to this much
thread_local bool tHolding = false;
thread_local std::string tHeld;

void writeVerbs(const std::string &text)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gVerbs) return;
    if (gVerbsSize > 0 && gVerbsSize + text.size() > gVerbsMax) {
        // Full: the log moves aside whole and a new one begins; a log that cannot move is kept and grows.
        fclose(gVerbs);
        bool moved = rename(gVerbsPath.c_str(), (gVerbsPath + ".1").c_str()) == 0;
        gVerbs = fopen(gVerbsPath.c_str(), "a");
        if (!gVerbs) return;
        if (moved) gVerbsSize = 0;
    }
    fwrite(text.data(), 1, text.size(), gVerbs);
    fflush(gVerbs);
    gVerbsSize += text.size();
}

void verbLine(const std::string &line)
{
    if (!tHolding) {
        writeVerbs(line + "\n");
        return;
    }
    tHeld += line;
    tHeld += '\n';
    if (tHeld.size() >= kHeldMost) logFlushLines();
}

void serverLine(bool toStderr, const char *fmt, va_list ap)
{
    char text[2048];
    vsnprintf(text, sizeof text, fmt, ap);
    char when[64];
    stamp(when, sizeof when);
    std::lock_guard<std::mutex> lock(gMutex);
    if (gServer) {
        fprintf(gServer, "%s %s\n", when, text);
        fflush(gServer);
    }
    if (toStderr || !gServer) fprintf(stderr, "vrktestsrv: %s\n", text);
}
} // namespace

void logHoldLines(bool hold)
{
    if (!hold) logFlushLines();
    tHolding = hold;
}

void logFlushLines()
{
    if (tHeld.empty()) return;
    writeVerbs(tHeld);
    tHeld.clear();
}

bool logOpen(const std::string &dir, uint64_t verbsMax)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gVerbsPath = dir + "/verbs.log";
    gVerbsMax = verbsMax;
    gVerbsSize = 0;
    if (verbsMax > 0) {
        gVerbs = fopen(gVerbsPath.c_str(), "a");
        if (gVerbs && fseeko(gVerbs, 0, SEEK_END) == 0) gVerbsSize = static_cast<uint64_t>(ftello(gVerbs));
    }
    gServer = fopen((dir + "/server.log").c_str(), "a");
    return (gVerbs || verbsMax == 0) && gServer;
}

void logClose()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gVerbs) fclose(gVerbs);
    if (gServer) fclose(gServer);
    gVerbs = gServer = nullptr;
}

namespace {
// Appends the text of a verb line, without its line end.
void appendVerbLine(std::string &out, unsigned session, bool incoming, const Verb &verb, const std::string &fields)
{
    out += 'S';
    out += std::to_string(session);
    out += incoming ? " in " : " out ";
    out += std::to_string(verb.type);
    out += ' ';
    out += verbName(verb.type);
    out += ' ';
    out += std::to_string(verb.length);
    if (verb.headerLen == kExtHeaderLen) out += " ext=1";
    if (!fields.empty()) {
        out += ' ';
        out += fields;
    }
}
} // namespace

void logVerb(unsigned session, bool incoming, const Verb &verb, const std::string &fields)
{
    // A held line goes straight into the thread's buffer: a query's answer logs one line for every record.
    if (tHolding) {
        appendVerbLine(tHeld, session, incoming, verb, fields);
        tHeld += '\n';
        if (tHeld.size() >= kHeldMost) logFlushLines();
        return;
    }
    std::string line;
    appendVerbLine(line, session, incoming, verb, fields);
    line += '\n';
    writeVerbs(line);
}

void logMalformedOut(unsigned session, const std::string &what, size_t bytesSent)
{
    verbLine("S" + std::to_string(session) + " out-bad " + what + " " + std::to_string(bytesSent));
}

void logSession(unsigned session, const char *what, const std::string &text)
{
    verbLine("S" + std::to_string(session) + " " + what + " " + text);
}

void logEvent(const std::string &text) { verbLine("* " + text); }

void logServer(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    serverLine(false, fmt, ap);
    va_end(ap);
}

void logServerErr(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    serverLine(true, fmt, ap);
    va_end(ap);
}

} // namespace tsrv
