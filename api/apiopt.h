// Option sources of the programming interface: the client option file, the configuration file the application
// names, the application's option string (its five interface keywords and any ordinary option) and the system
// option file, read into the process's option object each time set-up or vrkInit runs; errors are written to
// the error log by message number.
#pragma once
#include <cstdint>

struct optionObject;
struct optError;

// Reads the four sources in order; the first failure is reported and returned (400, 406, 2230, 177, ...).
int SetAPIConfigOptions(optionObject *object, const char *configFile, const char *optString);
// Applies an option string of "-keyword=value" words -> 0, 400 (error record filled), 177 (an unclosed quote or
// a quote inside an unquoted value; the record is left alone), 102.
int ParseOptString(optionObject *object, const char *optString, optError *error);
// The next token of *cursor into token (room for the whole rest of the text): white space ends it outside
// quotes; quotes are kept and a closing quote ends it -> 0, or 177 when the text ended inside a quote.
int GetFullToken(char **cursor, char *token);
// Writes the messages of an option error into the error log and frees the record.
void ApiReportOptionError(int rc, optError *error);
