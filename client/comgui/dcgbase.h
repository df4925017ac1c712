// The window client's per-user settings store: key=value lines kept in a line store, loaded from the
// settings file when the store is made and written back on request when something has changed. Lines that
// are not settings stay in place. Every operation with a status returns 1 (found, stored) or 0.
#pragma once
#include "client/comgui/textstor.h"

// A setting's line (key, "=" and value) stays shorter than this, so that it reads back as one line.
constexpr int DCG_VALUE_BUFFER = 490;

class DcgBaseDataServer {
public:
    TextStoreClass *store; // owned; null only when it could not be allocated
    int dataLoaded;        // 1 when the file named at construction held at least one line
    int changed;           // set by every set and every deletion of a present key; cleared by a save
    char *fileName;        // own copy, or null

    // A null name gives an empty store without a file.
    explicit DcgBaseDataServer(const char *fileName);
    // Does not save.
    ~DcgBaseDataServer();
    DcgBaseDataServer(const DcgBaseDataServer &) = delete;
    DcgBaseDataServer &operator=(const DcgBaseDataServer &) = delete;

    // The value inside the first line whose key is this key, the key followed by blanks, "=" or the line's
    // end (blanks and one "=" after the key skipped), or null; the line number, or -1, goes through index unless it is null.
    char *locateLine(const char *key, int *index);

    int getInt(const char *key, int *value);
    // Not found: the default is stored (and 0 returned).
    int getInt(const char *key, int *value, int defaultValue);
    // Found: the value held within minimum .. maximum; not found: the default, unclamped.
    int getInt(const char *key, int *value, int defaultValue, int minimum, int maximum);
    int getDouble(const char *key, double *value);
    // buffer holds DCG_VALUE_BUFFER bytes.
    int getString(const char *key, char *buffer);

    int setInt(const char *key, int value);
    int setDouble(const char *key, double value);
    int setString(const char *key, const char *value);
    // 1 for any key, found or not; 0 for a null key.
    int cgDeleteItem(const char *key);

    // Writes the lines to the file named at construction when something has changed.
    void saveAllData();
    // Writes the lines to the file when something has changed; changed is cleared even when the write fails.
    void saveAllData(const char *fileName);

private:
    int storeLine(const char *key, const char *line);
};
