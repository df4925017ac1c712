// The window client's line store: the lines of a small text file kept in memory as a singly linked list,
// loaded from the file, read, replaced, inserted and deleted by their number (counted from 0), and written
// back. A cached access position makes walking the lines in ascending order linear.
#pragma once

class TextLineClass {
public:
    char *text;          // the line's own copy, without line end; null only when copying it failed
    TextLineClass *next; // the following line, or null

    explicit TextLineClass(const char *text);
    ~TextLineClass();
    TextLineClass(const TextLineClass &) = delete;
    TextLineClass &operator=(const TextLineClass &) = delete;

    // Frees the old text and keeps a copy of the new one (an empty string for null).
    void changeText(const char *text);
};

class TextStoreClass {
public:
    TextLineClass *first;
    TextLineClass *last;
    TextLineClass *accessLine; // the line most recently reached by number, or null
    int numberOfLines;
    int accessIndex; // the number of accessLine, or -1 when no position is cached

    TextStoreClass();
    // An empty store, then the lines of the file (none when it cannot be read).
    explicit TextStoreClass(const char *path);
    ~TextStoreClass();
    TextStoreClass(const TextStoreClass &) = delete;
    TextStoreClass &operator=(const TextStoreClass &) = delete;

    void deleteAllLines();
    // Appends a copy of the text; when the line cannot be allocated the store is unchanged.
    void addLine(const char *text);
    int getNumberOfLines() const { return numberOfLines; }
    // The text of line i (valid until that line changes or goes), or null out of range.
    char *getLine(int i);
    void changeLine(int i, const char *text);
    void deleteLine(int i);
    // The new line gets number i; at or past the end it is appended; below 0 nothing happens.
    void insertLine(int i, const char *text);
    // Appends the file's lines; a null path or an unreadable file leaves the store as it was.
    void loadFromFile(const char *path);
    // Writes every line and a newline. The file is replaced whole: the lines go to a new file beside it,
    // which takes the file's name only once everything is written and flushed to disk, so a failed save
    // leaves the old file as it was. -> 0, or -1 (null path, the file cannot be made or written).
    int saveToFile(const char *path);
    void print();
    void clearAccess();
    void setAccess(TextLineClass *line, int i);

private:
    TextLineClass *reach(int i);
};

// Lines longer than this are split into several lines on loading.
constexpr int TEXTSTORE_LINE_MAX = 489;
