// The directory makers of the file layer: one directory, and a directory with every missing parent. They go
// with fiopath.cpp into the runtime library (vrkrt), so that the password file can make its directory.
#pragma once

// Makes the whole path's directories, parents first; path is restored before the return. -> 0, or -1.
int fioBuildPath(char *path);
// One directory; an existing directory is no failure. -> 0, or the code of the failed call.
int fioMakeDirectory(const char *path);
