// Texts by message number for the toolkit: the window client installs a lookup into its message repository;
// without one, or for a number it does not know, the text is the number between question marks.
#pragma once

typedef char *(*MotifMessageLookup)(void *context, int id);

// Installs the lookup and the context handed back to it on every call; a null lookup removes it.
void MotifMessageSetFunction(MotifMessageLookup lookup, void *context);

// The text of message `id`. A fallback text lives in one static buffer that the next fallback overwrites,
// so callers hand the text on (or copy it) at once.
char *MotifMessage(int id);
