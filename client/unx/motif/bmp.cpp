// The BMP reader and the import of a palette BMP into the icon library as an indexed picture. Every size read
// from the file is checked before anything is allocated or read with it: a file the reader cannot hold is
// refused, and a file cut short before its last row leaves the library as it was.
#include "client/unx/motif/bmp.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/palette.h"
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPaletteEntries = 256;

// Reads exactly `size` bytes unless the file ends or fails first.
bool readFully(int fd, unsigned char *to, int size)
{
    while (size > 0) {
        ssize_t got = read(fd, to, static_cast<size_t>(size));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        size -= static_cast<int>(got);
    }
    return true;
}

int get_short(const unsigned char *b) { return b[0] | b[1] << 8; }

} // namespace

int get_long(unsigned char *bytes)
{
    return static_cast<int>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

BMPInfoType::BMPInfoType()
    : palette(), Filename("empty-file"), buffer(nullptr), cursor(nullptr), pixelLine(nullptr), width(0), height(0),
      Filepointer(-1), bitsPerPixel(0), compression(0), colors(0), usedColors(0), paletteCount(0), type(0),
      bytesPerLine(0), actualLine(0), count(0), readHeight(1), bufferSize(0)
{
}

BMPInfoType::~BMPInfoType()
{
    close();
    delete[] buffer;
    delete[] pixelLine;
}

void BMPInfoType::setFileName(const char *name)
{
    if (!name) name = "";
    strncpy(Filename, name, sizeof Filename - 1);
    Filename[sizeof Filename - 1] = '\0';
}

void BMPInfoType::close()
{
    if (Filepointer >= 0) ::close(Filepointer);
    Filepointer = -1;
}

int BMPInfoType::readHeader()
{
    width = height = 0;
    unsigned char file[kFileHeaderSize], info[kInfoHeaderSize];
    if (Filepointer < 0 || !readFully(Filepointer, file, sizeof file) || !readFully(Filepointer, info, sizeof info))
        return kBmpUnreadable;
    if (file[0] != 'B' || file[1] != 'M') return kBmpNotBmp;
    int64_t dataOffset = static_cast<uint32_t>(get_long(file + 10));
    int64_t infoSize = static_cast<uint32_t>(get_long(info));
    int w = get_long(info + 4), h = get_long(info + 8);
    int bits = get_short(info + 14);
    // The palette sits behind a header of at least the size read here, and only uncompressed rows of these depths
    // are expanded: run-length rows read as plain ones would give a wrong picture.
    if (infoSize < kInfoHeaderSize || (bits != 1 && bits != 4 && bits != 8 && bits != 24) || get_long(info + 16) != 0)
        return kBmpUnreadable;
    bitsPerPixel = bits;
    colors = get_long(info + 32);
    if (colors == 0) colors = 256;
    usedColors = get_long(info + 36);
    paletteCount = colors;
    memset(palette, 0, sizeof palette);
    if (bitsPerPixel < 24) {
        int64_t entries = (dataOffset - infoSize - kFileHeaderSize) / 4;
        // The palette table has 256 places, and a data offset inside the headers is no picture.
        if (entries < 0 || entries > kPaletteEntries) return kBmpUnreadable;
        if (lseek(Filepointer, static_cast<off_t>(kFileHeaderSize + infoSize), SEEK_SET) < 0) return kBmpUnreadable;
        unsigned char raw[kPaletteEntries * 4];
        if (!readFully(Filepointer, raw, static_cast<int>(entries * 4))) return kBmpUnreadable;
        for (int i = 0; i < entries; ++i) {
            palette[i][0] = raw[i * 4 + 2];
            palette[i][1] = raw[i * 4 + 1];
            palette[i][2] = raw[i * 4];
        }
        paletteCount = static_cast<int>(entries);
    }
    if (lseek(Filepointer, static_cast<off_t>(dataOffset), SEEK_SET) < 0) return kBmpUnreadable;
    width = w;
    height = h;
    return kBmpOk;
}

// Row size and the raw row buffer. Refuses a picture whose rows or expanded pixels do not fit in an int, and one
// whose rows the file does not hold, before anything is allocated for them.
int BMPInfoType::readGeometry()
{
    type = bitsPerPixel == 24 ? 3 : 1;
    int64_t rowBits = int64_t(bitsPerPixel) * width;
    int64_t rowBytes = (rowBits + 31) / 32 * 4;
    int64_t rows = height < 0 ? -int64_t(height) : height;
    // Each product is tested by division: its factors may each be near 2^32, and their product would not fit.
    auto over = [](int64_t a, int64_t b) { return a > 0 && b > INT_MAX / a; };
    const int64_t pixelBytes = int64_t(width) * type;
    if (width < 0 || over(rowBytes, rows ? rows : 1) || over(pixelBytes, readHeight) || over(pixelBytes, rows))
        return kBmpUnreadable;
    struct stat st;
    off_t dataOffset = lseek(Filepointer, 0, SEEK_CUR);
    // At least one row, since that is what a read takes.
    if (dataOffset < 0 || fstat(Filepointer, &st) != 0 || dataOffset + rowBytes * (rows ? rows : 1) > st.st_size)
        return kBmpUnreadable;
    bytesPerLine = static_cast<int>(rowBytes);
    count = static_cast<int>((rowBits + 7) / 8 % 4);
    delete[] pixelLine;
    pixelLine = new unsigned char[bytesPerLine > 0 ? bytesPerLine : 1]();
    if (!pixelLine) return kBmpUnreadable;
    actualLine = height - 1;
    return kBmpOk;
}

int BMPInfoType::analyze()
{
    close();
    width = height = 0;
    Filepointer = open(Filename, O_RDONLY);
    if (Filepointer < 0) return kBmpUnreadable;
    int rc = readHeader();
    if (rc == kBmpOk) rc = readGeometry();
    if (rc != kBmpOk) {
        width = height = 0;
        close();
    }
    return rc;
}

int BMPInfoType::resetFile()
{
    close();
    return analyze();
}

int BMPInfoType::readData()
{
    if (Filepointer < 0 || !pixelLine) return -1;
    int need = width * readHeight * type;
    if (!buffer || bufferSize < need) {
        unsigned char *larger = new unsigned char[need > 0 ? need : 1]();
        if (!larger) return -1;
        delete[] buffer;
        buffer = larger;
        bufferSize = need;
    }
    cursor = buffer;
    for (int row = 0; row < readHeight; ++row) {
        if (!readFully(Filepointer, pixelLine, bytesPerLine)) return -1;
        for (int x = 0; x < width; ++x) {
            switch (bitsPerPixel) {
            case 1: *cursor++ = (pixelLine[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: *cursor++ = x % 2 ? pixelLine[x / 2] & 0x0F : pixelLine[x / 2] >> 4; break;
            case 8: *cursor++ = pixelLine[x]; break;
            default: // 24 bits: blue, green, red in the file
                *cursor++ = pixelLine[x * 3 + 2];
                *cursor++ = pixelLine[x * 3 + 1];
                *cursor++ = pixelLine[x * 3];
                break;
            }
        }
    }
    return 0;
}

void BMPInfoType::setBuffer(char *block)
{
    if (reinterpret_cast<unsigned char *>(block) != buffer) delete[] buffer;
    buffer = reinterpret_cast<unsigned char *>(block);
    cursor = buffer;
    bufferSize = 0;
}

void BMPInfoType::print()
{
    fprintf(stderr, "Filepointer = %d\n", Filepointer);
    fprintf(stderr, "Filename = <%s>\n", Filename);
    fprintf(stderr, "width = %d height = %d\n", width, height);
    fprintf(stderr, "bitsPerPixel= %d\n", bitsPerPixel);
    fprintf(stderr, "compression= %d\n", compression);
    fprintf(stderr, "colors= %d\n", colors);
    fprintf(stderr, "usedColors= %d\n", usedColors);
    fprintf(stderr, "type= %d\n", type);
    fprintf(stderr, "bytesPerLine = %d\n", bytesPerLine);
    fprintf(stderr, "actualLine= %d\n", actualLine);
    fprintf(stderr, "count = %d\n", count);
    fprintf(stderr, "readHeight=%d\n", readHeight);
    fprintf(stderr, "bufferSize = %d\n", bufferSize);
}

int BMPColorSlot(unsigned char red, unsigned char green, unsigned char blue)
{
    if (red == 0 && green == 255 && blue == 255) return 0;
    int best = kFirstColorSlot;
    long bestDistance = LONG_MAX;
    for (int slot = kFirstColorSlot; slot < kFirstColorSlot + kStandardColorCount; ++slot) {
        long dr = red - standard_colors[slot][0], dg = green - standard_colors[slot][1],
             db = blue - standard_colors[slot][2];
        long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = slot;
        }
    }
    return best;
}

// The import builds the whole picture before it saves: a file that cannot be read to its last row saves nothing.
// A 24-bit file has no palette to map and is left out as well.
void Icon::AddBMPtoIcons(const char *bmpPath, const char *iconName)
{
    BMPInfoType *bmp = new BMPInfoType;
    if (!bmp) return;
    bmp->setFileName(bmpPath);
    Icon *icon = nullptr;
    bool complete = bmp->analyze() == kBmpOk && bmp->width >= 1 && bmp->height >= 1 && bmp->type == 1;
    if (complete) {
        icon = new Icon(kIconIndex, bmp->width, bmp->height);
        complete = icon && icon->pictureData;
    }
    if (complete) {
        icon->colorCount = bmp->colors;
        unsigned char slot[kPaletteEntries];
        for (int i = 0; i < kPaletteEntries; ++i) {
            const unsigned char *c = bmp->palette[i];
            icon->palette[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            slot[i] = static_cast<unsigned char>(BMPColorSlot(c[0], c[1], c[2]));
        }
        for (int r = 0; r < bmp->height && complete; ++r) {
            complete = bmp->readData() == 0;
            for (int x = 0; complete && x < bmp->width; ++x)
                icon->SetIconPoint(x, bmp->height - 1 - r, slot[bmp->buffer[x]]);
        }
    }
    if (complete) icon->IconSaveIcon(iconName);
    delete icon;
    delete bmp;
}
