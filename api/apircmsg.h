// Return codes of the programming interface and their messages: the mapping from every code the interface may
// return (the communication layer's, the server's reasons, the core's and its own) to a message of the
// repository, and the text vrkRCMsg makes of it, marked with the code.
#pragma once
#include <cstdint>

// The repository message of a return code: 302 for 0, 322 for a code the mapping does not list.
uint16_t apiMessageOfCode(int16_t rc);
// Writes the code form "(RC<code>)" over the start of text, padded with blanks to eight characters; a longer
// form overwrites as many characters as it has (a shorter text is lengthened to hold it).
void SwapMsgNumWithRC(int16_t rc, char *text);
// The decimal digits of value into out (at least 7 bytes), a minus sign first when it is negative.
void ItoA(int16_t value, char *out);
