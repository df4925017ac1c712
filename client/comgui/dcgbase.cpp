// The settings store over the line store: lookup by whole key, typed getters and setters that format whole
// key=value lines, and saving only when something changed.
#include "client/comgui/dcgbase.h"
#include "common/nls/nlsstr.h"
#include <cstdio>
#include <cstdlib>
#include <new>

// Answers every lookup by scanning the store's lines from the first, so no index has to be kept in
// step with them. The getters parse the text that locateLine returns. The setters format a whole
// line and hand it to storeLine, which raises changed, and without that flag a save does nothing.
// A store that could not be allocated stays null: lookups then find nothing and setters return 0.
DcgBaseDataServer::DcgBaseDataServer(const char *name) : store(nullptr), dataLoaded(0), changed(0), fileName(nullptr)
{
    if (!name) {
        store = new (std::nothrow) TextStoreClass();
        return;
    }
    fileName = new (std::nothrow) char[nls.StrLen(name) + 1];
    if (fileName) nls.StrCpy(fileName, name);
    store = new (std::nothrow) TextStoreClass(name);
    if (store && store->getNumberOfLines() > 0) dataLoaded = 1;
}

DcgBaseDataServer::~DcgBaseDataServer()
{
    delete store;
    store = nullptr;
    delete[] fileName;
    fileName = nullptr;
}

// The result points into the store's own line, so use it before that line is changed or deleted.
// Blanks after "=" stay: for "KEY = 5" the value is " 5", which getInt reads as 5 but getString
// copies with its blank.
char *DcgBaseDataServer::locateLine(const char *key, int *index)
{
    if (index) *index = -1;
    if (!store || !key) return nullptr;
    size_t length = nls.StrLen(key);
    if (length == 0) return nullptr;
    int n = store->getNumberOfLines();
    for (int i = 0; i < n; ++i) {
        char *line = store->getLine(i);
        if (!line || nls.StrnCmp(line, key, length) != 0) continue;
        // The key must end where the line's key ends: "A.B" is not the key of a line "A.BC=1".
        char *value = line + length;
        if (*value != ' ' && *value != '\t' && *value != '=' && *value != '\0') continue;
        while (*value == ' ' || *value == '\t') ++value;
        if (*value == '=') ++value;
        if (index) *index = i;
        return value;
    }
    return nullptr;
}

// A found key with text that is no number still returns 1, with 0 as the value, because atoi
// reports no error.
int DcgBaseDataServer::getInt(const char *key, int *value)
{
    if (!key || !value) return 0;
    char *text = locateLine(key, nullptr);
    if (!text) return 0;
    *value = atoi(text);
    return 1;
}

int DcgBaseDataServer::getInt(const char *key, int *value, int defaultValue)
{
    if (!key || !value) return 0;
    if (getInt(key, value)) return 1;
    *value = defaultValue;
    return 0;
}

int DcgBaseDataServer::getInt(const char *key, int *value, int defaultValue, int minimum, int maximum)
{
    // The early return keeps the default out of the clamping. With limits 1 and 10, a stored 50
    // gives 10 and 1 is returned, while a missing key gives the default as it is.
    if (!getInt(key, value, defaultValue)) return 0;
    if (*value < minimum) *value = minimum;
    if (*value > maximum) *value = maximum;
    return 1;
}

int DcgBaseDataServer::getDouble(const char *key, double *value)
{
    if (!key || !value) return 0;
    char *text = locateLine(key, nullptr);
    if (!text) return 0;
    *value = strtod(text, nullptr);
    return 1;
}

int DcgBaseDataServer::getString(const char *key, char *buffer)
{
    if (!key || !buffer) return 0;
    char *text = locateLine(key, nullptr);
    if (!text) return 0;
    snprintf(buffer, DCG_VALUE_BUFFER, "%s", text);
    return 1;
}

// The line replaces the key's line, or is appended when the key is new.
int DcgBaseDataServer::storeLine(const char *key, const char *line)
{
    if (!store) return 0;
    int index;
    if (locateLine(key, &index)) store->changeLine(index, line);
    else store->addLine(line);
    changed = 1;
    return 1;
}

// The formatted line must fit on one line of the file as the line store reads it back.
static bool fits(int length) { return length >= 0 && length <= TEXTSTORE_LINE_MAX; }

int DcgBaseDataServer::setInt(const char *key, int value)
{
    if (!key) return 0;
    char line[DCG_VALUE_BUFFER];
    // snprintf returns the length the whole line needs, so an overlong line is refused here and
    // the key's old line stays untouched.
    if (!fits(snprintf(line, sizeof line, "%s=%d", key, value))) return 0;
    return storeLine(key, line);
}

int DcgBaseDataServer::setDouble(const char *key, double value)
{
    if (!key) return 0;
    char line[DCG_VALUE_BUFFER];
    // %g keeps six significant digits: 1234567 is stored as 1.23457e+06.
    if (!fits(snprintf(line, sizeof line, "%s=%g", key, value))) return 0;
    return storeLine(key, line);
}

int DcgBaseDataServer::setString(const char *key, const char *value)
{
    if (!key || !value) return 0;
    char line[DCG_VALUE_BUFFER];
    if (!fits(snprintf(line, sizeof line, "%s=%s", key, value))) return 0;
    return storeLine(key, line);
}

int DcgBaseDataServer::cgDeleteItem(const char *key)
{
    if (!key) return 0;
    int index;
    // Just the first matching line goes, so a second line with the same key becomes the one that
    // lookups find.
    if (locateLine(key, &index)) {
        store->deleteLine(index);
        changed = 1;
    }
    return 1;
}

void DcgBaseDataServer::saveAllData()
{
    if (changed == 1 && fileName) saveAllData(fileName);
}

void DcgBaseDataServer::saveAllData(const char *name)
{
    if (changed == 0) return;
    if (store && name) store->saveToFile(name);
    changed = 0;
}
