// The BMP reader and the import into the icon library: row sizes and pixel order of every depth, rows bottom
// first, palette colours mapped onto the standard slots, files the reader cannot hold refused before anything is
// read with their sizes, and palette pictures made by ImageMagick's convert imported whole.
#include "icontest.h"
#include "client/unx/motif/bmp.h"
#include "client/unx/motif/icon.h"
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vrktest::Bytes;

void put16(Bytes &b, size_t at, int v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put32(Bytes &b, size_t at, int64_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A BMP file: headers, palette (0xRRGGBB entries stored blue, green, red, reserved) and the rows in file order,
// each padded to four bytes unless it is given longer. The fields can be spoiled afterwards through the bytes.
struct BmpFile {
    int bits = 8, width = 1, height = 1, colorsUsed = 0;
    std::vector<uint32_t> palette;
    std::vector<Bytes> rows;

    Bytes bytes() const
    {
        size_t offset = 54 + 4 * palette.size();
        Bytes b(offset, 0);
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 10, static_cast<int64_t>(offset));
        put32(b, 14, 40);
        put32(b, 18, width);
        put32(b, 22, height);
        put16(b, 26, 1);
        put16(b, 28, bits);
        put32(b, 46, colorsUsed);
        for (size_t i = 0; i < palette.size(); ++i) {
            b[54 + 4 * i] = static_cast<unsigned char>(palette[i]);
            b[55 + 4 * i] = static_cast<unsigned char>(palette[i] >> 8);
            b[56 + 4 * i] = static_cast<unsigned char>(palette[i] >> 16);
        }
        for (Bytes row : rows) {
            while (row.size() % 4) row.push_back(0);
            b.insert(b.end(), row.begin(), row.end());
        }
        return b;
    }
};

void writeFile(const char *path, const Bytes &b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

class BmpTest : public vrktest::IconScratchTest {
protected:
    void SetUp() override
    {
        vrktest::IconScratchTest::SetUp();
        ASSERT_TRUE(IconLibrary::IconLibCreate());
    }
    // Names of the live records of the library file, in file order.
    static std::vector<std::string> liveNames()
    {
        std::vector<std::string> names;
        IconLibrary *s = IconLibrary::IconLibSearchOpen(1);
        if (!s) return names;
        char name[kIconLibNameMax];
        int type, size;
        while (s->IconLibSearchNext(name, &type, &size)) names.push_back(name);
        IconLibrary::IconLibSearchClose(s);
        return names;
    }
};

TEST_F(BmpTest, RowsOfEveryDepthExpandToOneValuePerPixel)
{
    struct Case {
        int bits, width;
        Bytes row;
        int bytesPerLine, count, type;
        Bytes pixels;
    } cases[] = {
        // Pixels 8 and 9 of a 1-bit row of width 10 are the two top bits of its second byte.
        {1, 10, {0xB2, 0xC0, 0x00, 0x00}, 4, 2, 1, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1}},
        {1, 33, {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}, 8, 1, 1, Bytes(33, 1)},
        // The fifth pixel of a 4-bit row of width 5 is the high nibble of its third byte.
        {4, 5, {0x12, 0x34, 0x5F, 0x00}, 4, 3, 1, {1, 2, 3, 4, 5}},
        {8, 3, {7, 8, 9, 0xEE}, 4, 3, 1, {7, 8, 9}},
        {8, 4, {1, 2, 3, 4}, 4, 0, 1, {1, 2, 3, 4}},
        {24, 2, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0}, 8, 2, 3, {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}},
    };
    for (const Case &c : cases) {
        BmpFile f;
        f.bits = c.bits;
        f.width = c.width;
        f.height = 2;
        if (c.bits < 24) f.palette = {0x000000, 0xFFFFFF};
        Bytes second = c.row;
        for (unsigned char &byte : second) byte = static_cast<unsigned char>(~byte);
        f.rows = {c.row, second};
        writeFile("p.bmp", f.bytes());
        BMPInfoType bmp;
        bmp.setFileName("p.bmp");
        ASSERT_EQ(bmp.analyze(), kBmpOk) << c.bits << "/" << c.width;
        EXPECT_EQ(bmp.bytesPerLine, c.bytesPerLine) << c.bits << "/" << c.width;
        EXPECT_EQ(bmp.count, c.count) << c.bits << "/" << c.width;
        EXPECT_EQ(bmp.type, c.type);
        EXPECT_EQ(bmp.actualLine, 1);
        ASSERT_EQ(bmp.readData(), 0);
        EXPECT_EQ(Bytes(bmp.buffer, bmp.buffer + c.pixels.size()), c.pixels) << c.bits << "/" << c.width;
        // The next call gives the next row up; after the last one a read fails.
        ASSERT_EQ(bmp.readData(), 0);
        if (c.bits == 8) { EXPECT_EQ(bmp.buffer[0], static_cast<unsigned char>(~c.row[0])); }
        EXPECT_EQ(bmp.readData(), -1);
        // Starting over reads the bottom row again.
        ASSERT_EQ(bmp.resetFile(), kBmpOk);
        ASSERT_EQ(bmp.readData(), 0);
        EXPECT_EQ(Bytes(bmp.buffer, bmp.buffer + c.pixels.size()), c.pixels);
    }
}

TEST_F(BmpTest, HeaderFieldsAndPalette)
{
    BmpFile f;
    f.bits = 4;
    f.width = 3;
    f.height = 2;
    f.palette = {0x102030, 0xA0B0C0, 0x00FFFF};
    f.rows = {{0x01, 0x20}, {0x12, 0x00}};
    Bytes b = f.bytes();
    put32(b, 50, 7); // important colours
    writeFile("p.bmp", b);
    BMPInfoType bmp;
    EXPECT_STREQ(bmp.Filename, "empty-file");
    EXPECT_EQ(bmp.readHeight, 1);
    EXPECT_EQ(bmp.readData(), -1); // nothing open yet
    bmp.setFileName("p.bmp");
    ASSERT_EQ(bmp.analyze(), kBmpOk);
    EXPECT_EQ(bmp.width, 3);
    EXPECT_EQ(bmp.height, 2);
    EXPECT_EQ(bmp.bitsPerPixel, 4);
    EXPECT_EQ(bmp.colors, 256); // colours used 0
    EXPECT_EQ(bmp.usedColors, 7);
    EXPECT_EQ(bmp.paletteCount, 3);
    EXPECT_EQ(bmp.compression, 0);
    const unsigned char expect[4][3] = {{0x10, 0x20, 0x30}, {0xA0, 0xB0, 0xC0}, {0x00, 0xFF, 0xFF}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(bmp.palette[i][k], expect[i][k]) << i << "," << k;

    // A block handed over is the reader's; its size is unknown, so a read makes a buffer of its own.
    bmp.setBuffer(new char[1]);
    ASSERT_EQ(bmp.readData(), 0);
    EXPECT_EQ(Bytes(bmp.buffer, bmp.buffer + 3), (Bytes{0, 1, 2}));

    // A name beyond the field is cut; a file name that names nothing cannot be analyzed.
    std::string longName(300, 'n');
    bmp.setFileName(longName.c_str());
    EXPECT_EQ(strlen(bmp.Filename), 255u);
    EXPECT_EQ(bmp.analyze(), kBmpUnreadable);
    EXPECT_EQ(bmp.width, 0);
    EXPECT_EQ(bmp.Filepointer, -1);
    EXPECT_EQ(get_long(Bytes{0x78, 0x56, 0x34, 0x12}.data()), 0x12345678);
    EXPECT_EQ(get_long(Bytes{0xFE, 0xFF, 0xFF, 0xFF}.data()), -2);
}

TEST_F(BmpTest, FilesTheReaderCannotHoldAreRefusedAndImportNothing)
{
    BmpFile good;
    good.bits = 8;
    good.width = 3;
    good.height = 2;
    good.palette = {0xFF0000, 0x0000FF};
    good.rows = {{0, 1, 0}, {1, 0, 1}};
    const Bytes sound = good.bytes();
    auto with = [&](auto change) {
        Bytes b = sound;
        change(b);
        return b;
    };
    struct Case {
        const char *what;
        Bytes file;
        int analyzed;
    } cases[] = {
        {"signature", with([](Bytes &b) { b[1] = 'X'; }), kBmpNotBmp},
        {"cut in the file header", Bytes(sound.begin(), sound.begin() + 10), kBmpUnreadable},
        {"cut in the info header", Bytes(sound.begin(), sound.begin() + 40), kBmpUnreadable},
        {"cut in the palette", Bytes(sound.begin(), sound.begin() + 58), kBmpUnreadable},
        // 257 palette entries would not fit the table.
        {"palette over 256", with([](Bytes &b) { put32(b, 10, 54 + 257 * 4); }), kBmpUnreadable},
        {"data offset inside the headers", with([](Bytes &b) { put32(b, 10, 20); }), kBmpUnreadable},
        {"info header under 40", with([](Bytes &b) { put32(b, 14, 12); }), kBmpUnreadable},
        {"16 bits per pixel", with([](Bytes &b) { put16(b, 28, 16); }), kBmpUnreadable},
        {"negative width", with([](Bytes &b) { put32(b, 18, -3); }), kBmpUnreadable},
        // Width times height (and the rows' bytes) beyond an int.
        {"width times height", with([](Bytes &b) { put32(b, 18, 70000), put32(b, 22, 70000); }), kBmpUnreadable},
        {"row of 24 bits", with([](Bytes &b) { put16(b, 28, 24), put32(b, 18, 0x7FFFFFF0); }), kBmpUnreadable},
        {"1-bit rows", with([](Bytes &b) { put16(b, 28, 1), put32(b, 18, 0x7FFFFFFF), put32(b, 22, 2); }),
         kBmpUnreadable},
        {"run-length rows", with([](Bytes &b) { put32(b, 30, 1); }), kBmpUnreadable},
        // A file that does not hold its rows is refused before a row buffer is made for them.
        {"cut in the last row", Bytes(sound.begin(), sound.end() - 1), kBmpUnreadable},
        {"rows beyond the end", with([](Bytes &b) { put16(b, 28, 24), put32(b, 10, 4000); }), kBmpUnreadable},
        {"rows of a huge width", with([](Bytes &b) { put16(b, 28, 24), put32(b, 18, 0x10000003); }), kBmpUnreadable},
        // These analyze, but the import has no picture to save.
        {"top-down rows", with([](Bytes &b) { put32(b, 22, -2); }), kBmpOk},
        {"width 0", with([](Bytes &b) { put32(b, 18, 0); }), kBmpOk},
        {"24 bits per pixel", with([](Bytes &b) { put16(b, 28, 24), put32(b, 18, 1); }), kBmpOk},
    };
    for (const Case &c : cases) {
        writeFile("bad.bmp", c.file);
        BMPInfoType bmp;
        bmp.setFileName("bad.bmp");
        EXPECT_EQ(bmp.analyze(), c.analyzed) << c.what;
        if (c.analyzed != kBmpOk) {
            EXPECT_EQ(bmp.width, 0) << c.what;
            EXPECT_EQ(bmp.height, 0) << c.what;
            EXPECT_EQ(bmp.Filepointer, -1) << c.what;
        }
        Bytes before = readFile();
        Icon::AddBMPtoIcons("bad.bmp", "bad");
        EXPECT_EQ(readFile(), before) << c.what;
    }
    Icon::AddBMPtoIcons("missing.bmp", "bad");
    EXPECT_TRUE(liveNames().empty());
}

TEST_F(BmpTest, ImportMapsColoursToSlotsAndPutsTheFirstRowAtTheBottom)
{
    struct Colour {
        uint32_t rgb;
        int slot;
    } colours[] = {
        {0x00FFFF, 0},  // the background marker
        {0x00FAFA, 7},  // near cyan, but not the marker
        {0x282828, 2},  // (40, 40, 40): as near to black as to dark grey; black wins
        {0xC80000, 4},  // red
        {0x5A5A5A, 10}, // dark grey
        {0xFFFFFF, 3},  {0x000080, 19}, {0xFF80FF, 18}, {0xA0A0A0, 12},
    };
    BmpFile f;
    f.bits = 8;
    f.width = 9;
    f.height = 2;
    for (const Colour &c : colours) f.palette.push_back(c.rgb);
    Bytes bottom, top;
    for (int i = 0; i < 9; ++i) {
        bottom.push_back(static_cast<unsigned char>(i));
        top.push_back(static_cast<unsigned char>(i == 0 ? 200 : 8 - i)); // 200: beyond the palette, black
    }
    f.rows = {bottom, top};
    writeFile("p.bmp", f.bytes());
    Icon::AddBMPtoIcons("p.bmp", "picture");

    Icon icon("picture", 1);
    ASSERT_EQ(icon.kind, kIconIndex);
    ASSERT_EQ(icon.width, 9);
    ASSERT_EQ(icon.height, 2);
    EXPECT_EQ(icon.colorCount, 256);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(icon.GetIconPoint(i, 1), unsigned(colours[i].slot)) << i;
        EXPECT_EQ(icon.palette[i], colours[i].rgb) << i;
        if (i > 0) { EXPECT_EQ(icon.GetIconPoint(i, 0), unsigned(colours[8 - i].slot)) << i; }
    }
    EXPECT_EQ(icon.GetIconPoint(0, 0), 2u);
    EXPECT_EQ(icon.palette[200], 0u);

    // Importing the same name again leaves one live record, the newer one.
    f.colorsUsed = 9;
    f.rows = {top, bottom};
    writeFile("p.bmp", f.bytes());
    Icon::AddBMPtoIcons("p.bmp", "picture");
    EXPECT_EQ(liveNames(), std::vector<std::string>{"picture"});
    Icon again("picture", 1);
    EXPECT_EQ(again.colorCount, 9);
    EXPECT_EQ(again.GetIconPoint(3, 0), unsigned(colours[3].slot));
}

// Palette pictures written by ImageMagick's convert from a text picture: every pixel lands in the slot of its
// colour, the top row of the source on the top row of the picture.
TEST_F(BmpTest, PalettePicturesMadeByConvert)
{
    if (system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "convert (imagemagick) is not installed";
    auto colourOf = [](int bits, int x, int y) -> uint32_t {
        if (bits == 1) return (x + 2 * y) % 3 ? 0xFF0000 : 0x00FFFF;
        if (bits == 4) {
            static const uint32_t sixteen[] = {0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                               0x282828, 0x00FAFA, 0x808080, 0xAAAAAA, 0xFF8080, 0x80FF80};
            return sixteen[(x + 5 * y) % 12];
        }
        return static_cast<uint32_t>((x * 37 + y * 11) % 40) * 0x060503; // 40 colours from black upwards
    };
    struct Case {
        int bits, width, height;
    } cases[] = {{1, 9, 4}, {4, 5, 3}, {8, 7, 6}};
    for (const Case &c : cases) {
        std::string ppm = "P3\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint32_t rgb = colourOf(c.bits, x, y);
                ppm += std::to_string(rgb >> 16) + " " + std::to_string(rgb >> 8 & 255) + " " +
                       std::to_string(rgb & 255) + "\n";
            }
        std::ofstream("source.ppm") << ppm;
        ASSERT_EQ(system("convert source.ppm -type Palette -compress None bmp3:made.bmp"), 0);
        BMPInfoType bmp;
        bmp.setFileName("made.bmp");
        ASSERT_EQ(bmp.analyze(), kBmpOk);
        ASSERT_EQ(bmp.bitsPerPixel, c.bits) << "convert chose another depth";
        std::string name = "made" + std::to_string(c.bits);
        Icon::AddBMPtoIcons("made.bmp", name.c_str());
        Icon icon(name.c_str(), 1);
        ASSERT_EQ(icon.kind, kIconIndex) << c.bits;
        ASSERT_EQ(icon.width, c.width);
        ASSERT_EQ(icon.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint32_t rgb = colourOf(c.bits, x, y);
                ASSERT_EQ(icon.GetIconPoint(x, y), unsigned(BMPColorSlot(rgb >> 16, rgb >> 8 & 255, rgb & 255)))
                    << c.bits << " bits at " << x << "," << y;
            }
    }
    EXPECT_EQ(liveNames(), (std::vector<std::string>{"made1", "made4", "made8"}));
}

TEST(BmpColorSlot, NearestStandardColour)
{
    struct Case {
        unsigned char r, g, b;
        int slot;
    } cases[] = {
        {0, 255, 255, 0},    {0, 254, 255, 7},    {40, 40, 40, 2},   {41, 41, 41, 10},   {255, 255, 0, 9},
        {170, 170, 170, 12}, {128, 128, 255, 15}, {10, 10, 120, 19}, {250, 250, 250, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BMPColorSlot(c.r, c.g, c.b), c.slot) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

} // namespace
