// The icon library's access object: the primitives over the built-in image and the file, the record walk that
// checks every length against the bytes really there, and the search, read, append, delete, compact and export
// operations. A damaged or truncated library is refused with IconLibDamaged; nothing reads past its end.
#include "client/unx/motif/iconlib.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The built-in library, compiled from the exported source array, and its length in bytes.
extern "C" char icon_memory_datei[];
extern "C" const int icon_memory_size;

namespace {

IconLibError lastError = IconLibOk;
bool imageReplaced = false;
unsigned char *replacedImage = nullptr;
int64_t replacedImageSize = 0;

unsigned char *builtinImage(int64_t *size)
{
    if (imageReplaced) {
        *size = replacedImage ? replacedImageSize : 0;
        return replacedImage;
    }
    *size = icon_memory_size;
    return reinterpret_cast<unsigned char *>(icon_memory_datei);
}

bool imagePresent()
{
    int64_t size;
    unsigned char *image = builtinImage(&size);
    return image && size > 0 && image[0] != 0;
}

// The head of one record, as the walk read it.
struct RecordHead {
    int64_t start; // offset of the record length field
    int32_t recordLength;
    int32_t payloadLength;
    int32_t nameLength;
    char name[kIconLibNameMax];
    int32_t type;
    int32_t pictureSize;
};

enum class Rec { End, Deleted, Live, Damaged };

// Reads the record at the handle's position. Every length is checked against the library's size before it is
// used, so a record can never reach past the end marker's place. A live record leaves the handle at its
// picture; the caller moves on with nextRecord.
Rec readHead(IconLibrary *lib, RecordHead *h)
{
    h->start = lib->position;
    if (h->start + 4 > lib->size || !lib->ReadInt(&h->recordLength))
        return Rec::Damaged; // the library ends without its end marker
    if (h->recordLength == 0) return Rec::End;
    if (h->recordLength < 4 || h->start + 4 + int64_t(h->recordLength) + 4 > lib->size) return Rec::Damaged;
    if (!lib->ReadInt(&h->payloadLength)) return Rec::Damaged;
    if (h->payloadLength < 1) return Rec::Deleted;
    if (int64_t(h->payloadLength) + 4 > h->recordLength || h->payloadLength < 9) return Rec::Damaged;
    if (!lib->ReadInt(&h->nameLength) || h->nameLength < 1 || h->nameLength > kIconLibNameMax ||
        h->nameLength + 8 > h->payloadLength)
        return Rec::Damaged;
    // The length counts the name and its one terminator: a zero inside the name is damage too.
    if (!lib->ReadBytes(h->name, h->nameLength) ||
        memchr(h->name, '\0', static_cast<size_t>(h->nameLength)) != h->name + h->nameLength - 1)
        return Rec::Damaged;
    if (!lib->ReadInt(&h->type)) return Rec::Damaged;
    h->pictureSize = h->payloadLength - h->nameLength - 8;
    return Rec::Live;
}

bool nextRecord(IconLibrary *lib, const RecordHead &h)
{
    return lib->Seek(static_cast<int>(h.start + 4 + h.recordLength), 0);
}

bool sameName(const RecordHead &h, const char *name, int nameLength)
{
    return h.nameLength == nameLength && memcmp(h.name, name, static_cast<size_t>(nameLength)) == 0;
}

// Length of a name with its terminator, or 0 when it cannot be stored (null, empty or too long).
int storableNameLength(const char *name)
{
    if (!name || !*name) return 0;
    size_t len = strnlen(name, kIconLibNameMax);
    return len < kIconLibNameMax ? static_cast<int>(len) + 1 : 0;
}

struct WalkResult {
    IconLibError error = IconLibOk;
    int64_t found = -1; // offset of the first live record of the name
    int64_t end = -1;   // offset of the end marker (full walks only)
    RecordHead hit{};
};

// Walks the records from after the magic. With `whole` set the walk goes on to the end marker after a match,
// so writers know the whole library is sound before they change it; otherwise it stops at the first match.
WalkResult walk(IconLibrary *lib, const char *name, int nameLength, bool whole)
{
    WalkResult r;
    RecordHead h;
    if (!lib->Seek(8, 0)) {
        r.error = IconLibDamaged;
        return r;
    }
    for (;;) {
        Rec kind = readHead(lib, &h);
        if (kind == Rec::Damaged) {
            r.error = IconLibDamaged;
            return r;
        }
        if (kind == Rec::End) {
            r.end = h.start;
            return r;
        }
        if (kind == Rec::Live && r.found < 0 && name && sameName(h, name, nameLength)) {
            r.found = h.start;
            r.hit = h;
            if (!whole) return r;
        }
        if (!nextRecord(lib, h)) {
            r.error = IconLibDamaged;
            return r;
        }
    }
}

// Opens "icons.ncc" (or the built-in image when `flags` is 0 and the handle may use it) and checks the magic.
IconLibrary *openChecked(LibMode mode, int flags, char fileOnly)
{
    IconLibrary *lib = new IconLibrary(mode);
    if (!lib) return nullptr;
    lib->setMemoryRead(fileOnly ? 0 : 1);
    if (!lib->Open(flags, nullptr)) {
        lastError = IconLibCannotOpen;
        delete lib;
        return nullptr;
    }
    if (!lib->CheckValid()) {
        lastError = IconLibNotLibrary;
        lib->Close();
        delete lib;
        return nullptr;
    }
    return lib;
}

void closeAndRelease(IconLibrary *lib)
{
    if (!lib) return;
    lib->Close();
    delete lib;
}

// Puts a write handle's file back to the library it was before the append: the old end marker ends it.
void rollBackAppend(IconLibrary *lib)
{
    unsigned char zero[4] = {0, 0, 0, 0};
    if (pwrite(lib->fd, zero, 4, lib->recordStart) == 4) (void)!ftruncate(lib->fd, lib->recordStart + 4);
}

} // namespace

IconLibrary::IconLibrary(LibMode m)
    : memoryMode(0), fileOnly(m == LibWrite || m == LibCreate ? 1 : 0), mode(m), image(nullptr), fd(-1), position(-1),
      remaining(0), recordStart(0), recordLength(0), size(0), oldRecord(-1)
{
}

IconLibrary::~IconLibrary()
{
    if (fd >= 0) ::close(fd);
}

void IconLibrary::setMemoryRead(char allow) { fileOnly = allow ? 0 : 1; }

bool IconLibrary::Open(int flags, const char *path)
{
    if (flags == O_RDONLY && !fileOnly && imagePresent()) {
        memoryMode = 1;
        image = builtinImage(&size);
        position = 0;
        return true;
    }
    int f = ::open(path ? path : kIconLibFile, flags | O_CLOEXEC);
    if (f < 0) return false;
    struct stat st;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) {
        ::close(f);
        return false;
    }
    fd = f;
    size = st.st_size;
    position = 0;
    return true;
}

bool IconLibrary::Create(const char *path)
{
    int f = ::open(path ? path : kIconLibFile, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (f < 0) return false;
    fd = f;
    size = 0;
    position = 0;
    return true;
}

bool IconLibrary::Close()
{
    if (fd < 0) return false;
    int rc = ::close(fd);
    fd = -1;
    return rc == 0;
}

bool IconLibrary::ReadBytes(void *buffer, int count)
{
    if (count < 0 || position < 0) return false;
    if (memoryMode) {
        if (position + int64_t(count) > size) return false;
        memcpy(buffer, image + position, static_cast<size_t>(count));
        position += count;
        return true;
    }
    if (fd < 0) return false;
    char *out = static_cast<char *>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t got = pread(fd, out + done, static_cast<size_t>(count - done), position + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<int>(got);
    }
    position += count;
    return true;
}

bool IconLibrary::ReadInt(int *value)
{
    unsigned char b[4];
    if (!ReadBytes(b, 4)) {
        *value = 0;
        return false;
    }
    *value = iconLibGetInt(b);
    return true;
}

bool IconLibrary::WriteBytes(const void *buffer, int count)
{
    if (fd < 0 || count < 0 || position < 0 || position + int64_t(count) > INT_MAX) return false;
    const char *in = static_cast<const char *>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t put = pwrite(fd, in + done, static_cast<size_t>(count - done), position + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<int>(put);
    }
    position += count;
    if (position > size) size = position;
    return true;
}

bool IconLibrary::WriteInt(int value)
{
    unsigned char b[4];
    iconLibSetInt(b, value);
    return WriteBytes(b, 4);
}

bool IconLibrary::CheckValid()
{
    char magic[8];
    return Seek(0, 0) && ReadBytes(magic, 8) && memcmp(magic, kIconLibMagic, 8) == 0;
}

bool IconLibrary::Seek(int offset, int whence)
{
    if (!memoryMode && fd < 0) return false;
    int64_t base = whence == 0 ? 0 : whence == 1 ? position : size;
    int64_t target = base + offset;
    if (target < 0 || target > INT_MAX) return false;
    position = static_cast<int>(target);
    return true;
}

IconLibrary *IconLibrary::IconLibSearchOpen(char fileOnly)
{
    IconLibrary *lib = openChecked(LibSearch, O_RDONLY, fileOnly);
    if (!lib) return nullptr;
    lastError = IconLibOk;
    return lib;
}

bool IconLibrary::IconLibSearchNext(char *name, int *type, int *pictureSize)
{
    name[0] = '\0';
    *type = 0;
    *pictureSize = 0;
    RecordHead h;
    for (;;) {
        Rec kind = readHead(this, &h);
        if (kind == Rec::End) {
            lastError = IconLibOk;
            return false;
        }
        if (kind == Rec::Damaged || !nextRecord(this, h)) {
            lastError = IconLibDamaged;
            return false;
        }
        if (kind == Rec::Live) break;
    }
    memcpy(name, h.name, static_cast<size_t>(h.nameLength));
    *type = h.type;
    *pictureSize = h.pictureSize;
    lastError = IconLibOk;
    return true;
}

void IconLibrary::IconLibSearchClose(IconLibrary *handle) { closeAndRelease(handle); }

IconLibrary *IconLibrary::IconLibReadOpen(const char *name, int *type, int *pictureSize, char fileOnly)
{
    *pictureSize = 0;
    int nameLength = storableNameLength(name);
    if (!nameLength) {
        lastError = name && *name ? IconLibNotFound : IconLibBadName;
        return nullptr;
    }
    IconLibrary *lib = openChecked(LibRead, O_RDONLY, fileOnly);
    if (!lib) return nullptr;
    WalkResult r = walk(lib, name, nameLength, false);
    if (r.found < 0) {
        lastError = r.error != IconLibOk ? r.error : IconLibNotFound;
        closeAndRelease(lib);
        return nullptr;
    }
    lib->Seek(static_cast<int>(r.found + 16 + r.hit.nameLength), 0);
    lib->remaining = r.hit.pictureSize;
    *type = r.hit.type;
    *pictureSize = r.hit.pictureSize;
    lastError = IconLibOk;
    return lib;
}

int IconLibrary::IconLibReadRead(void *buffer, int count)
{
    if (mode != LibRead || count <= 0) return 0;
    if (count > remaining) count = remaining;
    if (!ReadBytes(buffer, count)) return 0;
    remaining -= count;
    return count;
}

void IconLibrary::IconLibReadClose(IconLibrary *handle) { closeAndRelease(handle); }

bool IconLibrary::IconLibCreate()
{
    IconLibrary lib(LibCreate);
    if (!lib.Create(nullptr)) {
        lastError = IconLibCannotOpen;
        return false;
    }
    bool ok = lib.WriteBytes(kIconLibMagic, 8) && lib.WriteInt(0);
    ok = lib.Close() && ok;
    lastError = ok ? IconLibOk : IconLibWriteFailed;
    return ok;
}

IconLibrary *IconLibrary::IconLibWriteOpen(const char *name, int type)
{
    int nameLength = storableNameLength(name);
    if (!nameLength) {
        lastError = IconLibBadName;
        return nullptr;
    }
    IconLibrary *lib = openChecked(LibWrite, O_RDWR, 1);
    if (!lib) return nullptr;
    WalkResult r = walk(lib, name, nameLength, true);
    // Appending goes over the end marker, so it must be the file's last four bytes.
    if (r.error == IconLibOk && r.end != lib->size - 4) r.error = IconLibDamaged;
    if (r.error != IconLibOk) {
        lastError = r.error;
        closeAndRelease(lib);
        return nullptr;
    }
    lib->oldRecord = r.found;
    lib->recordStart = static_cast<int>(r.end);
    lib->recordLength = 4;
    lib->Seek(lib->recordStart + 4, 0);
    bool ok = lib->WriteInt(0) && lib->WriteInt(nameLength) && lib->WriteBytes(name, nameLength) && lib->WriteInt(type);
    if (!ok) {
        rollBackAppend(lib);
        lastError = IconLibWriteFailed;
        closeAndRelease(lib);
        return nullptr;
    }
    lib->recordLength += nameLength + 8;
    lastError = IconLibOk;
    return lib;
}

int IconLibrary::IconLibWriteWrite(const void *buffer, int count)
{
    if (mode != LibWrite || fd < 0 || recordLength < 0 || count < 0) return 0;
    // The record length must stay a positive 32-bit value, with room for the end marker after it.
    if (int64_t(recordStart) + 4 + recordLength + count + 4 > INT_MAX) {
        recordLength = -1;
        return 0;
    }
    if (!WriteBytes(buffer, count)) {
        recordLength = -1; // the record is abandoned; write-close puts the library back
        return 0;
    }
    recordLength += count;
    return count;
}

void IconLibrary::IconLibWriteClose(IconLibrary *handle)
{
    if (!handle) return;
    if (handle->mode != LibWrite || handle->fd < 0) {
        closeAndRelease(handle);
        return;
    }
    // Each step leaves a valid library: the new end marker, then the record length over the old marker (the
    // record still reads as deleted), then its payload length (now it is live), and only then is the older
    // record of the name deleted, so a failed append never loses the picture it was to replace.
    bool ok = handle->recordLength >= 0 && handle->WriteInt(0);
    ok = ok && handle->Seek(handle->recordStart, 0) && handle->WriteInt(handle->recordLength) &&
         handle->WriteInt(handle->recordLength - 4);
    if (ok && handle->oldRecord >= 0)
        ok = handle->Seek(static_cast<int>(handle->oldRecord + 4), 0) && handle->WriteInt(0);
    if (!ok) rollBackAppend(handle);
    lastError = ok ? IconLibOk : IconLibWriteFailed;
    closeAndRelease(handle);
}

void IconLibrary::IconLibDelete(const char *name)
{
    int nameLength = storableNameLength(name);
    if (!nameLength) {
        lastError = name && *name ? IconLibNotFound : IconLibBadName;
        return;
    }
    IconLibrary *lib = openChecked(LibDelete, O_RDWR, 1);
    if (!lib) return;
    WalkResult r = walk(lib, name, nameLength, false);
    if (r.found >= 0) {
        bool ok = lib->Seek(static_cast<int>(r.found + 4), 0) && lib->WriteInt(0);
        lastError = ok ? IconLibOk : IconLibWriteFailed;
    } else {
        lastError = r.error != IconLibOk ? r.error : IconLibNotFound;
    }
    closeAndRelease(lib);
}

bool IconLibrary::IconLibReorg()
{
    IconLibrary *in = openChecked(LibRead, O_RDONLY, 1);
    if (!in) return false;
    // The whole library is checked first: a damaged one is left alone rather than cut at the damage.
    WalkResult r = walk(in, nullptr, 0, true);
    if (r.error != IconLibOk) {
        lastError = r.error;
        closeAndRelease(in);
        return false;
    }
    struct stat st;
    char tempName[] = "icons.ncc.XXXXXX";
    int tf = fstat(in->fd, &st) == 0 ? mkstemp(tempName) : -1;
    if (tf < 0) {
        lastError = IconLibCannotOpen;
        closeAndRelease(in);
        return false;
    }
    fchmod(tf, st.st_mode & 07777);
    IconLibrary out(LibCreate);
    out.fd = tf;
    out.position = 0;
    bool ok = out.WriteBytes(kIconLibMagic, 8) && in->Seek(8, 0);
    RecordHead h;
    while (ok) {
        Rec kind = readHead(in, &h);
        if (kind == Rec::End) {
            ok = out.WriteInt(0);
            break;
        }
        if (kind == Rec::Live) {
            ok = out.WriteInt(h.payloadLength + 4) && out.WriteInt(h.payloadLength) &&
                 in->Seek(static_cast<int>(h.start + 8), 0);
            char buffer[500];
            for (int left = h.payloadLength; ok && left > 0;) {
                int n = left < int(sizeof buffer) ? left : int(sizeof buffer);
                ok = in->ReadBytes(buffer, n) && out.WriteBytes(buffer, n);
                left -= n;
            }
        }
        ok = ok && kind != Rec::Damaged && nextRecord(in, h);
    }
    ok = ok && fsync(tf) == 0;
    ok = out.Close() && ok;
    closeAndRelease(in);
    if (!ok || rename(tempName, kIconLibFile) != 0) {
        unlink(tempName);
        lastError = IconLibWriteFailed;
        return false;
    }
    lastError = IconLibOk;
    return true;
}

bool IconLibrary::IconLibCreateCFile(const char *path)
{
    if (!path || !IconLibReorg()) return false;
    FILE *in = fopen(kIconLibFile, "rb");
    if (!in) {
        lastError = IconLibCannotOpen;
        return false;
    }
    FILE *out = fopen(path, "w");
    if (!out) {
        fclose(in);
        lastError = IconLibCannotOpen;
        return false;
    }
    fputs("/* automatic generated icon-datafile */ \n", out);
    fputs("/* MUST NOT BE CHANGED */ \n\n", out);
    fputs("char icon_memory_datei[] =\n", out);
    fputs(" {\n  ", out);
    long count = 0;
    for (int c; (c = getc(in)) != EOF;) {
        fprintf(out, "0x%02x, ", c);
        if (++count % 12 == 0) fputs("\n  ", out);
    }
    fputs("0 ", out);
    fputs(" };\n", out);
    bool ok = !ferror(in);
    fclose(in);
    ok = !ferror(out) && ok;
    ok = fclose(out) == 0 && ok;
    if (!ok) {
        remove(path); // never leave half an array for the build to compile
        lastError = IconLibWriteFailed;
        return false;
    }
    lastError = IconLibOk;
    return true;
}

IconLibError IconLibrary::IconLibLastError() { return lastError; }

const char *IconLibrary::IconLibErrorText(IconLibError error)
{
    switch (error) {
    case IconLibOk: return "no error";
    case IconLibNotFound: return "the icon library holds no icon of that name";
    case IconLibCannotOpen: return "the icon library file icons.ncc cannot be opened";
    case IconLibNotLibrary: return "icons.ncc is not an icon library";
    case IconLibDamaged: return "the icon library is damaged or truncated";
    case IconLibBadName: return "an icon name must have 1 to 99 characters";
    case IconLibWriteFailed: return "the icon library file could not be written";
    }
    return "unknown icon library error";
}

void IconLibrary::IconLibSetImage(unsigned char *newImage, int64_t newSize)
{
    imageReplaced = newImage != nullptr;
    replacedImage = newImage;
    replacedImageSize = newImage ? newSize : 0;
}
