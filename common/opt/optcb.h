// Validation callbacks named in the option table: the general callback that implements every rule, and the
// callbacks of the options that check and store their values themselves. All follow optCallBack_t.
#pragma once
#include "common/opt/opttable.h"

#define OPT_CALLBACK(name)                                                                                             \
    int name(optionObject *object, char *valueText, char *token, uint32_t lineNumber, const optionTableEntry *row,     \
             uint32_t store, uint8_t source)

OPT_CALLBACK(optGeneralCallBack);
OPT_CALLBACK(optDomainCallBack);
OPT_CALLBACK(optMountPointCallBack);
OPT_CALLBACK(optFsTypeCallBack);
OPT_CALLBACK(optUserGroupCallBack);
OPT_CALLBACK(optRevokeAccessCallBack);
OPT_CALLBACK(optLanguageCallBack);
OPT_CALLBACK(optMachineNameCallBack);
OPT_CALLBACK(optLogRetentionCallBack);
OPT_CALLBACK(optSchedRunsCallBack);
OPT_CALLBACK(optFlagCallBack);
OPT_CALLBACK(optMatchCharCallBack);
OPT_CALLBACK(optNWUserCallBack);
// The include/exclude statement of the general callback's rule 20.
OPT_CALLBACK(optInclExclStatement);
