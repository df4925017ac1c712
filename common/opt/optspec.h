// Value helpers shared by the option processing: file names built from a directory, the node-name check, the
// password setter, hexadecimal digits, ${NAME} expansion, and the options the server's option set always applies.
#pragma once
#include <cstddef>
#include <cstdint>

struct optionObject;

// out = directory, the delimiter (when both are non-empty), the file name -> 0, or 109 when it does not fit the
// outSize bytes of out (out is then empty) or an argument is missing.
int optBuildFullName(optionObject *object, const char *directory, const char *fileName, const char *delimiter,
                     char *out, size_t outSize);
// 0 when every character is a letter, digit, punctuation or blank and none is '*' or '#'; 1 otherwise; 109.
int optCheckNodeName(optionObject *object, const char *name);
// Upper-cases the password in place and keeps at most 64 characters of it as the verifier.
void optSetVerifier(optionObject *object, char *password);
uint8_t opthctouc(optionObject *object, char c, uint32_t *error);
uint8_t opthcpairtouc(optionObject *object, char high, char low, uint32_t *error);
// Copies in to out (outSize bytes), replacing each ${NAME} by the variable's value -> 0; 144 a variable is not
// set; 400 an unterminated reference, a name of 64 characters or more, or a result that does not fit out.
int optGetEnvString(optionObject *object, const char *in, char *out, size_t outSize);
// 1 for the options the server's option set may always apply.
int optAlwaysForceOpt(optionObject *object, uint16_t optionId);
