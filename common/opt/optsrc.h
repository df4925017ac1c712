// Where options come from: the environment variables, the user option file, the system option file with its
// server stanzas, an update file and the include/exclude file, read line by line into the options object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct optionObject;
struct optError;

// Sources of optProcessOptions.
enum : uint32_t { OPT_SOURCE_COMBINED = 0, OPT_SOURCE_USER = 1, OPT_SOURCE_SYSTEM = 2, OPT_SOURCE_UPDATE = 3 };

// Longest statement line of an option file; a longer line is refused, never split.
enum : uint32_t { OPT_LINE_MAX = 1023 };

int optEnvVarInit(optionObject *object);
int optNwEnvVarInit(optionObject *object, const char *name);
int optEnvVarInitialize(optionObject *object, const char *name);
// path holds 1280 bytes; the path chosen is left there.
FILE *optOpenUserOptionFile(optionObject *object, char *path, const char *mode);
FILE *optOpenSystemOptionFile(optionObject *object, char *path, const char *mode);
int optProcessOptions(optionObject *object, uint32_t source, char *path, uint8_t sourceFlag, optError *error);
int optProcOptions(optionObject *object, optError *error, char *path);

// The platform's wildcards: any string and exactly one character (set again with the option defaults).
extern const char *gStrOSAnyMatch;
extern const char *gStrOSExactMatch;
int optProcUserOptions(optionObject *object, optError *error, char *path);
int optProcSysOptions(optionObject *object, optError *error, char *path);
int optProcUpdateOptions(optionObject *object, optError *error, char *path);
int optProcIEFile(optionObject *object, optError *error, uint32_t second);
// 403 the user may use the client, 404 not, 109.
int optCheckUser(optionObject *object);
// 1 (a known language, or none given) or 0; the abbreviation (26 bytes) of the user option file's LANGUAGE.
int optGetLanguage(char *abbreviation);

// The sample that an installation puts beside an option file (its name with ".smp" appended) -> true with its
// path in sample (size bytes) when such a regular file exists, so that a message about a missing option file
// can point at what to copy.
bool optSampleOf(const char *optionFile, char *sample, size_t size);

// Reads option statements from an open stream as the user and update readers do (store 1, the object's source):
// comments and blank lines skipped, every statement validated, the first failure returned with the error record
// filled. Over-long lines and lines holding a zero byte are refused with 400.
int optReadOptionStream(optionObject *object, FILE *stream, const char *fileName, optError *error);
