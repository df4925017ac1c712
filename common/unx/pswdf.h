// Password file of the node: the key it is encrypted under, built at run time from the host name and never
// stored, so a file moved to another host cannot be read.
#pragma once

// Modulus of the host-name product behind the file key. Files written and read by this system depend on it.
constexpr int PS_KEY_MODULUS = 99999989;

// Writes the 8-byte DES key of the password file.
void psSetUpDesKey(unsigned char key[8]);
