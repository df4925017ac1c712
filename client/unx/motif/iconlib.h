// The icon library: named picture records in one file format, kept in the file "icons.ncc" of the current
// directory and as a copy built into the program (icon_memory_datei). IconLibrary reads both through one set of
// primitives; its static operations search, read, append, delete, compact, create and export the library.
// This module uses neither Motif nor X, so tools and the fuzz targets can compile it on its own.
#pragma once
#include <cstdint>

// Every integer of the library is a signed 32-bit value stored least significant byte first.
inline constexpr char kIconLibMagic[8] = {'N', 'C', 'C', '-', '1', '7', '0', '1'};
inline constexpr int kIconLibNameMax = 100; // longest stored name, its terminator included
inline constexpr const char *kIconLibFile = "icons.ncc";

enum LibMode { LibRead = 0, LibWrite = 1, LibSearch = 2, LibCreate = 3, LibDelete = 4 };

// Why the last static operation failed; IconLibOk after one that succeeded.
enum IconLibError {
    IconLibOk = 0,
    IconLibNotFound,    // no live record of that name
    IconLibCannotOpen,  // the file is missing or cannot be opened or created with the flags needed
    IconLibNotLibrary,  // the first eight bytes are not the magic
    IconLibDamaged,     // a record or the end marker lies outside the file, or a field is impossible
    IconLibBadName,     // a null or empty name, or one longer than 99 characters
    IconLibWriteFailed, // a write, seek or rename on the file failed
};

class IconLibrary {
public:
    char memoryMode; // 1 while the handle reads the built-in image
    char fileOnly;   // 1 when the handle must not use the built-in image
    LibMode mode;
    unsigned char *image; // the built-in image, in memory mode
    int fd;               // -1 when no file is open
    int position;         // offset in the image or the file
    int remaining;        // bytes of the opened record's picture not yet read (read handles)
    int recordStart;      // offset of the record length field of the record being written (write handles)
    int recordLength;     // bytes of the record being written, after its record length field
    int64_t size;         // bytes of the image or of the file; no read goes beyond it
    int64_t oldRecord;    // write handles: the live namesake to delete once the new record is complete, or -1

    explicit IconLibrary(LibMode mode);
    IconLibrary(const IconLibrary &) = delete;
    IconLibrary &operator=(const IconLibrary &) = delete;
    ~IconLibrary();

    // Primitives.
    void setMemoryRead(char allow);
    bool Open(int flags, const char *path);
    bool Create(const char *path);
    bool Close();
    bool ReadInt(int *value);
    bool ReadBytes(void *buffer, int count);
    bool WriteInt(int value);
    bool WriteBytes(const void *buffer, int count);
    bool CheckValid();
    bool Seek(int offset, int whence);

    // Search: the records one after another.
    static IconLibrary *IconLibSearchOpen(char fileOnly);
    bool IconLibSearchNext(char *name, int *type, int *size);
    static void IconLibSearchClose(IconLibrary *handle);

    // Read one record's picture.
    static IconLibrary *IconLibReadOpen(const char *name, int *type, int *size, char fileOnly);
    int IconLibReadRead(void *buffer, int count);
    static void IconLibReadClose(IconLibrary *handle);

    // Writing operations work on the file only.
    static bool IconLibCreate();
    static IconLibrary *IconLibWriteOpen(const char *name, int type);
    int IconLibWriteWrite(const void *buffer, int count);
    static void IconLibWriteClose(IconLibrary *handle);
    static void IconLibDelete(const char *name);
    // Compacts the library; false when it was left as it was (see IconLibLastError).
    static bool IconLibReorg();
    static bool IconLibCreateCFile(const char *path);

    // The outcome of the last static operation, and a text for it.
    static IconLibError IconLibLastError();
    static const char *IconLibErrorText(IconLibError error);

    // Replaces the built-in image that read handles use (null: the program's own); for tests and tools.
    static void IconLibSetImage(unsigned char *image, int64_t size);
};

// Little-endian integer helpers shared with the picture payloads.
inline int32_t iconLibGetInt(const unsigned char *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void iconLibSetInt(unsigned char *p, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
