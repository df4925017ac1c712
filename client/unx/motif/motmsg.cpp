// The message-number hook of the toolkit: one process-wide lookup with its context and the fallback text.
#include "client/unx/motif/motmsg.h"
#include <cstdio>

namespace {

MotifMessageLookup lookupFunction = nullptr;
void *lookupContext = nullptr;
char fallbackText[2000];

} // namespace

void MotifMessageSetFunction(MotifMessageLookup lookup, void *context)
{
    lookupFunction = lookup;
    lookupContext = context;
}

char *MotifMessage(int id)
{
    if (lookupFunction) {
        char *text = lookupFunction(lookupContext, id);
        if (text) return text;
    }
    snprintf(fallbackText, sizeof fallbackText, "?%d?", id);
    return fallbackText;
}
