// The help viewer of the HELP command: the help menu shown a page at a time, paged forward and back or left
// by the answer letters of its question, a topic picked by number and shown page by page, then the menu
// again. The help file is read through the help-file reader on the first call of a process.
#pragma once
#include <cstdint>

// Runs the viewer until the user leaves it (or input ends) -> 0, or -1 when the help file cannot be read
// (its message has been printed). The command dispatcher passes kind 1.
int Help(int kind);
// One page of the menu: its heading, then at most count topics from menu position first.
void DispHelpIndex(int first, int count);
// A topic's text of HelpTextLines lines, in pages of rows - 2 lines.
void DispHelpText(const char *text, int rows);
// Nothing to do: the file, its tables and the menu stay for later HELP commands.
void HelpCleanup();
