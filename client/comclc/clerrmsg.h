// The command-line client's reports of failures: the repository message of a return code, shown, logged and
// sent to the server as an event when a session is given, and the report of a problem in the options found
// at start-up. Their code-to-message tables are the client's error vocabulary.
#pragma once
#include <cstdint>

struct Sess_o;

// Reports code with text1, text2 and text3 (file space, path and name of the object, or empty) as inserts;
// wide also holds the event in the session. Codes 0, 121, 144 and 159 report nothing. sourceFile and
// sourceLine name the caller in the trace.
void ProcessError2(int32_t code, Sess_o *sess, const char *text1, const char *text2, const char *text3, int wide,
                   const char *sourceFile, uint16_t sourceLine);

// After a file-space look-up that found nothing: when the session was lost meanwhile (the look-up's query went
// down with it, which the operand parser does not tell), the loss is reported and its code (-50) returned, so
// that the command ends as one whose server went away rather than one whose operand is unknown; else 0.
int ReportLostLookup(Sess_o *sess);

// A directory that could not be made (code 167, the restore destination's path): the first directory of path
// below the deepest one that exists, named on standard error with the system's reason.
void ReportDirectoryNotMade(const char *path);

// Prints on standard error the report of an option error: its code, the line number, the keyword or value
// (text1), the line's text (text2) and the option file's name, as the option readers leave them.
void ReportOptionError(uint32_t code, uint32_t lineNumber, const char *text1, const char *text2, const char *fileName);
