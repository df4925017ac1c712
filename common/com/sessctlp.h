// Internals shared by the session-control units (sesscntl.cpp: sign-on and authentication; sesspswd.cpp:
// expired passwords, registration and password changes; sessreop.cpp: re-open and connection information).
#pragma once
#include <cstddef>
#include <cstdint>

struct Sess_o;
struct optionObject;

// The options object that owns the session's option values (the process's one when the block has no owner).
optionObject *scOptionObject(Sess_o *sess);
// The program type of the options object -> 0, or its failure.
int scProgramType(Sess_o *sess, uint32_t *type);
// The start-up values from TCPSERVERADDRESS, TCPPORT, NODENAME, COMMMETHOD, LARGECOMMBUFFERS and LANGUAGE.
void scFillStartUp(Sess_o *sess);
// A LOGIN_MESSAGE of the given kind; text is the password file's name for kind 14.
void scMessage(Sess_o *sess, uint16_t kind, const char *text);
// Runs the password file's clean-up (a pending write, a pending mail); when the file cannot be written the user
// is told with the file's name (a LOGIN_MESSAGE of kind 14) -> false then, else true.
bool scPasswordFileCleanUp(Sess_o *sess);
// Upper-cases a text in place with the national rules.
void scUpper(char *text);
// The sign-on client type of a password update for a session of the given type.
uint8_t scUpdateType(uint8_t clientType);
