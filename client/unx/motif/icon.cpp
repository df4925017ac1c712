// Pictures in memory: loading a library record by its picture type, point access in the three pixel layouts,
// saving back into the library, the default picture, and the X bitmap text reader.
#include "client/unx/motif/icon.h"
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Pixmaps are at most 32767 pixels on a side, so no picture is larger.
constexpr int kMaxSide = 32767;

// The default picture: a framed square crossed by both diagonals, bit 0 of each byte the leftmost pixel.
constexpr unsigned char defaultBit(int x, int y)
{
    return x == 0 || y == 0 || x == 15 || y == 15 || x == y || x == 15 - y;
}
struct DefaultBits {
    unsigned char b[32];
    constexpr DefaultBits() : b()
    {
        for (int p = 0; p < 256; ++p)
            if (defaultBit(p % 16, p / 16)) b[p / 8] = static_cast<unsigned char>(b[p / 8] | 1 << (p % 8));
    }
};
constexpr DefaultBits defaultBits;
unsigned char defaultIconData[32];
Icon defaultIcon;
bool defaultIconSet = false;

} // namespace

IconLoad::IconLoad(const char *name, int *type, char fileOnly) : library(nullptr), size(0), remaining(0)
{
    int found = 0, pictureSize = 0;
    library = IconLibrary::IconLibReadOpen(name, &found, &pictureSize, fileOnly);
    if (!library) return;
    size = remaining = pictureSize;
    *type = found;
}

IconLoad::~IconLoad() { IconLibrary::IconLibReadClose(library); }

int IconLoad::IconLoadGetInt()
{
    unsigned char b[4];
    return IconLoadGetBytes(b, 4) ? iconLibGetInt(b) : 0;
}

bool IconLoad::IconLoadGetBytes(void *buffer, int count)
{
    if (!library || count < 0 || count > remaining) return false;
    if (library->IconLibReadRead(buffer, count) != count) {
        remaining = 0; // the file failed under us: nothing more is read from it
        return false;
    }
    remaining -= count;
    return true;
}

Icon::Icon() : width(0), height(0), kind(kIconEmpty), colorCount(0), palette(), borrowedData(0), pictureData(nullptr) {}

Icon::Icon(const char *name, int fileOnly) : Icon()
{
    int type = 0;
    IconLoad *load = new IconLoad(name, &type, fileOnly ? 1 : 0);
    if (!load) return;
    if (load->library) {
        if (type == kIconTypeBitmap) loadIconBitmap(load);
        else if (type == kIconTypeIndex) loadIconIndex(load);
        else if (type == kIconTypeRgb) loadIconRgb(load);
    }
    delete load;
}

Icon::Icon(int k, int w, int h) : Icon()
{
    if (!pixelBytes(k, w, h)) return;
    kind = k;
    width = w;
    height = h;
    allocatePixels();
}

Icon::~Icon()
{
    if (!borrowedData) delete[] pictureData;
    pictureData = nullptr;
}

int64_t Icon::pixelBytes(int k, int w, int h)
{
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return 0;
    int64_t pixels = int64_t(w) * h;
    int64_t bytes = k == kIconBitmap ? (pixels + 7) / 8 : k == kIconIndex ? pixels : k == kIconRgb ? pixels * 3 : 0;
    return bytes <= INT_MAX ? bytes : 0;
}

// Zero-filled storage of the kind's size; false (and no pixels) when the size is impossible or memory is short.
bool Icon::allocatePixels()
{
    int64_t bytes = pixelBytes(kind, width, height);
    if (!bytes) return false;
    pictureData = new unsigned char[static_cast<size_t>(bytes)]();
    borrowedData = 0;
    return pictureData != nullptr;
}

// The loaders read what the record holds: missing integers read as 0, and pixels that cannot be read in one
// piece stay zero. A size no pixmap could have leaves the picture without pixels.
bool Icon::loadIconBitmap(IconLoad *load)
{
    width = load->IconLoadGetInt();
    height = load->IconLoadGetInt();
    kind = kIconBitmap;
    colorCount = 2;
    palette[0] = 0xFFFFFF;
    palette[1] = 0;
    if (!allocatePixels()) return false;
    load->IconLoadGetBytes(pictureData, static_cast<int>(pixelBytes(kind, width, height)));
    return true;
}

bool Icon::loadIconIndex(IconLoad *load)
{
    width = load->IconLoadGetInt();
    height = load->IconLoadGetInt();
    kind = kIconIndex;
    colorCount = load->IconLoadGetInt();
    for (uint32_t &entry : palette) {
        unsigned char rgb[3] = {0, 0, 0};
        load->IconLoadGetBytes(rgb, 3);
        entry = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    if (!allocatePixels()) return false;
    load->IconLoadGetBytes(pictureData, static_cast<int>(pixelBytes(kind, width, height)));
    return true;
}

bool Icon::loadIconRgb(IconLoad *load)
{
    width = load->IconLoadGetInt();
    height = load->IconLoadGetInt();
    kind = kIconRgb;
    if (!allocatePixels()) return false;
    load->IconLoadGetBytes(pictureData, static_cast<int>(pixelBytes(kind, width, height)));
    return true;
}

void Icon::SetIconPoint(int x, int y, unsigned int value)
{
    if (!pictureData || x < 0 || y < 0 || x >= width || y >= height) return;
    size_t p = size_t(width) * y + x;
    switch (kind) {
    case kIconBitmap:
        if (value & 1) pictureData[p / 8] = static_cast<unsigned char>(pictureData[p / 8] | 1 << (p % 8));
        else pictureData[p / 8] = static_cast<unsigned char>(pictureData[p / 8] & ~(1 << (p % 8)));
        break;
    case kIconIndex: pictureData[p] = static_cast<unsigned char>(value); break;
    case kIconRgb:
        pictureData[p * 3] = static_cast<unsigned char>(value >> 16);
        pictureData[p * 3 + 1] = static_cast<unsigned char>(value >> 8);
        pictureData[p * 3 + 2] = static_cast<unsigned char>(value);
        break;
    default: break;
    }
}

unsigned int Icon::GetIconPoint(int x, int y)
{
    if (!pictureData || x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t p = size_t(width) * y + x;
    switch (kind) {
    case kIconBitmap: return (pictureData[p / 8] >> (p % 8)) & 1;
    case kIconIndex: return pictureData[p];
    case kIconRgb:
        return unsigned(pictureData[p * 3]) << 16 | unsigned(pictureData[p * 3 + 1]) << 8 | pictureData[p * 3 + 2];
    default: return 0;
    }
}

bool Icon::iconWriteInt(IconLibrary *library, int value)
{
    unsigned char b[4];
    iconLibSetInt(b, value);
    return library->IconLibWriteWrite(b, 4) == 4;
}

// One record: width, height, for indexed pictures the colour count and the palette, then the pixels. True only
// when the whole record reached the library: a record that was cut short is not kept.
bool Icon::saveHeaderAndPixels(const char *name, int type)
{
    int64_t bytes = pixelBytes(kind, width, height);
    if (!name || !pictureData || !bytes) return false;
    IconLibrary *lib = IconLibrary::IconLibWriteOpen(name, type);
    if (!lib) return false;
    bool ok = iconWriteInt(lib, width) && iconWriteInt(lib, height);
    if (ok && kind == kIconIndex) {
        unsigned char rgb[256 * 3];
        for (int i = 0; i < 256; ++i) {
            rgb[i * 3] = static_cast<unsigned char>(palette[i] >> 16);
            rgb[i * 3 + 1] = static_cast<unsigned char>(palette[i] >> 8);
            rgb[i * 3 + 2] = static_cast<unsigned char>(palette[i]);
        }
        ok = iconWriteInt(lib, colorCount) && lib->IconLibWriteWrite(rgb, sizeof rgb) == int(sizeof rgb);
    }
    ok = ok && lib->IconLibWriteWrite(pictureData, static_cast<int>(bytes)) == bytes;
    IconLibrary::IconLibWriteClose(lib);
    return ok && IconLibrary::IconLibLastError() == IconLibOk;
}

bool Icon::iconSaveBitmap(const char *name) { return saveHeaderAndPixels(name, kIconTypeBitmap); }
bool Icon::iconSaveIndex(const char *name) { return saveHeaderAndPixels(name, kIconTypeIndex); }
bool Icon::iconSaveRgb(const char *name) { return saveHeaderAndPixels(name, kIconTypeRgb); }

bool Icon::IconSaveIcon(const char *name)
{
    if (!name) return false;
    switch (kind) {
    case kIconBitmap: return iconSaveBitmap(name);
    case kIconIndex: return iconSaveIndex(name);
    case kIconRgb: return iconSaveRgb(name);
    default: return false;
    }
}

Icon *Icon::IconLoadDefaultIcon()
{
    if (!defaultIconSet) {
        memcpy(defaultIconData, defaultBits.b, sizeof defaultIconData);
        defaultIcon.width = 16;
        defaultIcon.height = 16;
        defaultIcon.kind = kIconBitmap;
        defaultIcon.colorCount = 2;
        defaultIcon.palette[0] = 0xFFFFFF;
        defaultIcon.palette[1] = 0;
        defaultIcon.borrowedData = 1;
        defaultIcon.pictureData = defaultIconData;
        defaultIconSet = true;
    }
    return &defaultIcon;
}

namespace {

// One line of at most 98 characters (a longer line goes on as the next one), its newline dropped.
bool readALine(FILE *f, char *line)
{
    if (!fgets(line, 99, f)) return false;
    line[strcspn(line, "\n")] = '\0';
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
}

// The next byte written as "x" and two hexadecimal digits, reading further lines as needed; -1 at the end of
// the file, so a file cut short ends the bits instead of waiting for more.
int readAByte(FILE *f, char *line, char **pos)
{
    for (;;) {
        char *x = strchr(*pos, 'x');
        if (x) {
            int value = 0;
            char *p = x + 1;
            for (int i = 0; i < 2; ++i) value = value * 16 + (*p ? hexDigit(*p++) : 0);
            *pos = p;
            return value;
        }
        if (!readALine(f, line)) return -1;
        *pos = line;
    }
}

} // namespace

Icon::Icon(const char *, const char *path) : Icon()
{
    if (!path) return;
    FILE *f = fopen(path, "r");
    if (!f) return;
    int w = -1, h = -1;
    char line[100];
    bool bits = false;
    while (readALine(f, line)) {
        if (const char *p = strstr(line, "_width")) sscanf(p + 6, "%d", &w);
        else if (const char *q = strstr(line, "_height")) sscanf(q + 7, "%d", &h);
        else if (strstr(line, "bits")) {
            bits = true;
            break;
        }
    }
    // Without a size or a bits line there is no picture; a file cut short keeps the rows it has.
    if (bits && pixelBytes(kIconBitmap, w, h)) {
        width = w;
        height = h;
        kind = kIconBitmap;
        colorCount = 2;
        palette[0] = 0xFFFFFF;
        palette[1] = 0;
        if (allocatePixels()) {
            // The rest of the "bits" line may already hold bytes.
            char *pos = strchr(line, '{') ? strchr(line, '{') : line + strlen(line);
            bool more = true;
            for (int y = 0; y < h && more; ++y)
                for (int b = 0; b < (w + 7) / 8 && more; ++b) {
                    int value = readAByte(f, line, &pos);
                    more = value >= 0;
                    for (int bit = 0; more && bit < 8 && 8 * b + bit < w; ++bit)
                        SetIconPoint(8 * b + bit, y, (value >> bit) & 1);
                }
        } else {
            width = height = 0;
            kind = kIconEmpty;
        }
    }
    fclose(f);
}
