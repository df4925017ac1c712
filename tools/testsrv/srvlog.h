// The test server's two logs in its state directory: the verb log (one line per verb that crossed the wire,
// read by tests) and the server log (start, configuration, session ends and errors, for people).
// Both are shared by every session thread; each line is written whole.
#pragma once
#include <cstdint>
#include <string>

namespace tsrv {

struct Verb;

// Opens "verbs.log" and "server.log" in dir for appending; false (with errno) when either cannot be opened.
// verbsMax bounds the verb log: once it holds that many bytes it becomes "verbs.log.1" (replacing an older
// one) and a new log begins; 0 writes no verb log at all.
bool logOpen(const std::string &dir, uint64_t verbsMax);
void logClose();

// Verb lines: "S<n> in|out <type> <name> <length>[ <fields>]".
void logVerb(unsigned session, bool incoming, const Verb &verb, const std::string &fields);
// Bytes sent on purpose as a malformed verb: "S<n> out-bad <what> <bytes sent>".
void logMalformedOut(unsigned session, const std::string &what, size_t bytesSent);
// Session lines: "S<n> open <peer>", "S<n> bad <reason>" (a malformed verb) and "S<n> close <reason>".
void logSession(unsigned session, const char *what, const std::string &text);

// While a thread holds its lines, its verb-log lines wait in a buffer of the thread until logFlushLines (or
// until the buffer is full); a session holds them and flushes them before it waits for its client, at the end
// of each transaction and at its end, so that a test reading the log after an answer finds the lines before it.
void logHoldLines(bool hold);
void logFlushLines();

// Server lines of the verb log: "* start port=<n>" when the server starts listening, "* end" when it ends.
void logEvent(const std::string &text);

// A line of the server log, also written to standard error when toStderr is set.
void logServer(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void logServerErr(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace tsrv
