// Most-significant-byte-first field helpers for verbs, stored blocks, wire dates and DES blocks.
// Fields may start at any address; every builder and parser uses these instead of casts.
#pragma once

void SetTwo(unsigned char *field, unsigned value);
unsigned GetTwo(const unsigned char *field);
void SetFour(unsigned char *field, unsigned value);
unsigned GetFour(const unsigned char *field);
