// Server-defined options: each item of the server's option set becomes "KEYWORD value" and goes through the
// ordinary validation with source flag 2 (a default) or 4 (forced); a default never replaces a local value.
// Include/exclude statements arrive under INCLEXCL and are applied under their own keyword.
#include "common/opt/optpriv.h"
#include "common/opt/optserv.h"
#include "common/cu/codepage.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optspec.h"
#include "common/opt/opttable.h"
#include "common/opt/optvalid.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>

namespace {

// Applies a server's option set to an options object and removes include/exclude entries by their
// source. optApplyServerItems walks the packed items: GetItemFields splits one, its value is
// copied, zero-terminated and converted to the client's code page, ConvertInclExcl swaps INCLEXCL
// for the real keyword, and optApplyServerOption checks precedence before the ordinary validation
// runs. The source flags in the private data decide whether a default may be stored. A malformed
// item ends the walk, while a refused one is traced and skipped. This first helper lists the
// keywords that an INCLEXCL statement may carry.
bool isInclExclKeyword(uint16_t id)
{
    switch (id) {
    case OPT_INCLUDE:
    case OPT_INCLUDE_FILE:
    case OPT_EXCLUDE:
    case OPT_EXCLUDE_BACKUP:
    case OPT_EXCLUDE_DIR:
    case OPT_EXCLUDE_FILE:
    case OPT_EXCLUDE_FILE_BACKUP:
    case OPT_EXCLUDE_FILE_SPACEMGMT:
    case OPT_EXCLUDE_FS:
    case OPT_EXCLUDE_SPACEMGMT: return true;
    default: return false;
    }
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// Unlinks the entries of one list whose source shares a bit with the mask and hands each to release.
template <typename Entry, typename Release> void dropBySource(Entry **head, uint8_t mask, Release release)
{
    // link points at the pointer that leads to the current entry, either the head or a nextP
    // field, so the first entry is unlinked in the same way as a later one.
    if (!head) return;
    Entry **link = head;
    while (Entry *e = *link) {
        if (e->source & mask) {
            *link = e->nextP;
            // release receives the entry as the head of a list. Without this cut it would also be
            // handed the entries behind it, which are still linked from the list.
            e->nextP = nullptr;
            release(&e);
        } else {
            link = &e->nextP;
        }
    }
}

} // namespace

uint16_t GetItemFields(const unsigned char *item, uint16_t *id, uint16_t *length, uint8_t *forced,
                       const unsigned char **value)
{
    *length = static_cast<uint16_t>(GetTwo(item));
    *id = static_cast<uint16_t>(GetTwo(item + 2));
    *forced = item[4];
    *value = item + OPT_ITEM_HEADER;
    return *id;
}

uint16_t ConvertInclExcl(uint16_t id, char *value)
{
    if (id != OPT_INCLEXCL) return id;
    TRACE(TR_ENTER, "enter ConvertInclExcl: '%s'\n", value);
    char *start = value;
    while (isBlankChar(*start)) ++start;
    char *end = start;
    while (*end && !isBlankChar(*end)) ++end;
    // Large enough for a value that fills the whole item buffer without a blank, plus its zero.
    // The test on n below still guards callers that pass longer text.
    char word[OPT_ITEM_VALUE_SIZE];
    size_t n = static_cast<size_t>(end - start);
    // Stays in place when the value is empty or blank, and as it is no include/exclude keyword
    // such a value is refused below.
    uint16_t keywordId = OPT_END;
    if (n > 0 && n < sizeof word) {
        memcpy(word, start, n);
        word[n] = '\0';
        nls.StrUpper(word);
        keywordId = optGetOptionId(word);
    }
    if (!isInclExclKeyword(keywordId)) {
        TRACE(TR_CONFIG, "Illegal syntax found in INCLEXCL option: %s\n", value);
        return 0;
    }
    while (isBlankChar(*end)) ++end;
    // The two ranges overlap, hence memmove, and the extra byte carries the zero along. "include
    // /home/x mc1" leaves "/home/x mc1" in value and returns OPT_INCLUDE.
    memmove(value, end, strlen(end) + 1);
    return keywordId;
}

int optApplyServerOption(optionObject *object, uint16_t id, char *value, uint32_t forced)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    uint8_t source = forced ? OPT_SRC_SERVER_FORCED : OPT_SRC_SERVER_DEFAULT;
    const optSharedOptionEntry *row = optSTGetEntry(object->shTabP, id);
    if (!row) return RC_INVALID_OPTION;
    // The options named in optAlwaysForceOpt skip both refusals below: they are taken even if the
    // row is not administered, and a default for them is taken even if a local source has set the
    // option.
    bool always = optAlwaysForceOpt(object, id) != 0;
    if (!row->administered && !always) return RC_OPT_NOT_ADMINISTERED;
    uint8_t flags = object->privP->sourceFlags[id];
    // A default gives way to a value from an option file, the API or the LOCAL2 source; a forced
    // value does not. With OPT_SRC_FILE set in flags, forced 0 ends here and forced 1 goes on to
    // validation.
    if (!forced && !always && (flags & (OPT_SRC_FILE | OPT_SRC_API | OPT_SRC_LOCAL2))) return RC_OPT_LOCAL_VALUE;
    const char *text = value ? value : "";
    TRACE(TR_CONFIG, "validating server option(%s) value(%s)\n", row->keyword, text);
    char statement[OPT_ITEM_VALUE_SIZE];
    int n = snprintf(statement, sizeof statement, "%s %s", row->keyword, text);
    // A value that fitted its item can still be too long once the keyword and a blank stand before
    // it: 1020 characters after a 7-character keyword make 1028. A cut statement must not be
    // validated as if it were complete.
    if (n < 0 || static_cast<size_t>(n) >= sizeof statement) return RC_INVALID_OPTION;
    return optValidateAnyOptionStr(object, statement, 1, source);
}

int optApplyServerItems(optionObject *object, uint8_t serverCodePage, const unsigned char *data, uint32_t length)
{
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t remaining = length - pos;
        // One to four bytes are left, too few to read the fields, so this test has to come before
        // GetItemFields.
        if (remaining < OPT_ITEM_HEADER) {
            TRACE(TR_CONFIG, "server option item: %u bytes left, less than an item header\n", remaining);
            return RC_PROTOCOL;
        }
        uint16_t id = 0, itemLength = 0;
        uint8_t forced = 0;
        const unsigned char *valueBytes = nullptr;
        GetItemFields(data + pos, &id, &itemLength, &forced, &valueBytes);
        // The lower bound also guarantees progress, since a length of 0 would leave pos where it
        // is for ever. It keeps the subtraction for valueLength from wrapping as well: length 12
        // gives 7 value bytes.
        if (itemLength < OPT_ITEM_HEADER || itemLength > remaining) {
            TRACE(TR_CONFIG, "server option item of length %u does not fit the %u bytes left\n", itemLength, remaining);
            return RC_PROTOCOL;
        }
        // Advanced before the value is looked at, so that each continue below moves on to the next
        // item.
        pos += itemLength;
        uint32_t valueLength = itemLength - OPT_ITEM_HEADER;
        if (valueLength >= OPT_ITEM_VALUE_SIZE) {
            TRACE(TR_CONFIG, "server option item(%d): a value of %u bytes is too long; passed over\n", id, valueLength);
            continue;
        }
        char value[OPT_ITEM_VALUE_SIZE];
        memcpy(value, valueBytes, valueLength);
        value[valueLength] = '\0';
        // Has to precede ConvertInclExcl, which looks the keyword up as client text.
        Cvt2ClientCS(serverCodePage, reinterpret_cast<unsigned char *>(value), valueLength);
        id = ConvertInclExcl(id, value);
        if (id == 0) continue;
        TRACE(TR_CONFIG, "calling optApplyServerOption(): item(%d) string(%s) force(%d)\n", id, value, forced);
        // The code is only traced. One refused option does not keep the items after it from being
        // applied.
        int rc = optApplyServerOption(object, id, value, forced);
        TRACE(TR_CONFIG, "apply server option: rc(%d) item(%d) string(%s) force(%d)\n", rc, id, value, forced);
    }
    return RC_OK;
}

void optTypeFreeOptions(optionObject *object, uint8_t sourceMask)
{
    // The lists hold two entry types with their own release functions, hence two loops. A mask of
    // OPT_SRC_SERVER_DEFAULT | OPT_SRC_SERVER_FORCED takes out what the server supplied, for
    // instance before a new option set is applied.
    if (!object || !object->optP) return;
    clientOptions *o = object->optP;
    for (OptInclExcl **head : {&o->fileInExList, &o->dfsFileInExList})
        dropBySource(head, sourceMask, optFreeInclExclList);
    for (OptDirExcl **head : {&o->dirExList, &o->dfsDirExList, &o->fsExList})
        dropBySource(head, sourceMask, optFreeDirExclList);
}
