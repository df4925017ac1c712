// The private data of the options object: the client type and validation mode, the source of the values being
// read, the source flags and the row index of every option, and the state of the DOMAIN and include/exclude
// readers. The options layer's units and the trusted agent, which copies the block into the session's shared
// memory for its own process, include this header; everything else goes through the accessors of optobj.h.
#pragma once
#include "common/opt/optobj.h"
#include "common/ut/pattern.h"
#include <cstdint>

struct optPrivData {
    uint32_t clitype;
    uint32_t clientType;
    uint32_t validMode;
    uint32_t environment;
    uint8_t source;
    uint32_t optionsAllocated;
    uint32_t GetAllLocal;
    uint32_t gotSpecChars;
    uint32_t hitInclExcl;
    mxSpecialChars_t specialChars; // pattern special characters, filled by mxSetSpecialChars
    uint32_t gotAllLocal;
    DomainEntry *LastNotAllLocal;
    uint32_t localAdded;
    uint32_t tableEntries;
    uint8_t *sourceFlags;              // OPT_ID_LIMIT bytes
    const optionTableEntry **rowIndex; // OPT_ID_LIMIT rows; the end row under OPT_END
    uint32_t nodeNameSet;
    uint32_t preparsedNodename;
    uint32_t localLoadPending;
    // While statements are read from files: the keys of the include/exclude statements in the lists, so that a
    // duplicate is found without walking the list (optinex.h, optInExIndexBegin).
    void *inExIndex;
    uint32_t inExIndexDepth;
};
