// Pictures in memory: the three pixel layouts, saving into and loading from the icon library (also the built-in
// one), short and impossible records, the default picture and the X bitmap text reader.
#include "icontest.h"
#include "client/unx/motif/icon.h"
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vrktest::Bytes;

// Checks Icon from both sides of the icon library: pictures built in memory are saved with
// IconSaveIcon and loaded again by name, and records that Icon would not write itself are appended
// with appendRaw. SetUp puts an empty library in place, so a test that needs the file missing or
// foreign unlinks or overwrites it first. The second constructor argument picks the source: 1
// reads the library file only, 0 also accepts the built-in image, and a string names an X bitmap
// text file, which writeText creates.
class IconTest : public vrktest::IconScratchTest {
protected:
    void SetUp() override
    {
        vrktest::IconScratchTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can count on
        // this empty library.
        ASSERT_TRUE(IconLibrary::IconLibCreate());
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next statement loads it. Opening truncates, which lets one file name serve several cases
    // in a row.
    static void writeText(const char *path, const std::string &text) { std::ofstream(path) << text; }
    // A record with an arbitrary payload, appended through the library.
    static void appendRaw(const char *name, int type, const Bytes &payload)
    {
        IconLibrary *lib = IconLibrary::IconLibWriteOpen(name, type);
        // A fatal assertion leaves only this helper, not the calling test; it keeps the null
        // handle from being used below.
        ASSERT_NE(lib, nullptr);
        lib->IconLibWriteWrite(payload.data(), static_cast<int>(payload.size()));
        IconLibrary::IconLibWriteClose(lib);
    }
    // Builds header fields with the library's own integer writer, four bytes each with the lowest
    // first: 30000 (0x7530) becomes 0x30, 0x75, 0, 0.
    static Bytes ints(std::initializer_list<int> values)
    {
        Bytes b;
        for (int v : values) {
            unsigned char p[4];
            iconLibSetInt(p, v);
            b.insert(b.end(), p, p + 4);
        }
        return b;
    }
};

TEST_F(IconTest, BlankPicturesHaveTheKindsLayout)
{
    // Bitmaps are packed without row padding: 10 x 3 is 30 bits, so 4 bytes, where padded rows
    // would take 6. Index pictures take one byte a pixel and RGB three, so 5 x 2 gives 30. The
    // rows expecting 0 cover the empty kind, a zero or negative side, a side that is too long and
    // an unknown kind.
    struct Case {
        int kind, w, h;
        int64_t bytes;
    } cases[] = {
        {kIconBitmap, 10, 3, 4},   {kIconBitmap, 8, 1, 1}, {kIconBitmap, 1, 1, 1}, {kIconIndex, 12, 12, 144},
        {kIconRgb, 5, 2, 30},      {kIconEmpty, 4, 4, 0},  {kIconBitmap, 0, 4, 0}, {kIconRgb, -1, 4, 0},
        {kIconIndex, 40000, 1, 0}, {7, 4, 4, 0},
    };
    for (const Case &c : cases) {
        Icon icon(c.kind, c.w, c.h);
        EXPECT_EQ(Icon::pixelBytes(c.kind, c.w, c.h), c.bytes) << c.kind << " " << c.w << "x" << c.h;
        EXPECT_EQ(icon.pictureData != nullptr, c.bytes > 0);
        // A size or kind that yields no bytes turns the picture into the empty kind, whatever kind
        // was asked for.
        EXPECT_EQ(icon.kind, c.bytes > 0 ? c.kind : kIconEmpty);
        for (int64_t i = 0; i < c.bytes; ++i) ASSERT_EQ(icon.pictureData[i], 0);
    }
}

TEST_F(IconTest, PointsGoToTheirBitsAndBytes)
{
    Icon bits(kIconBitmap, 10, 3);
    bits.SetIconPoint(0, 1, 1); // pixel 10: bit 2 of byte 1
    EXPECT_EQ(bits.pictureData[1], 0x04);
    bits.SetIconPoint(9, 2, 3); // pixel 29: bit 5 of byte 3; only bit 0 of the value counts
    EXPECT_EQ(bits.pictureData[3], 0x20);
    EXPECT_EQ(bits.GetIconPoint(9, 2), 1u);
    // The value 2 has bit 0 clear, so this clears the pixel that was set above.
    bits.SetIconPoint(0, 1, 2);
    EXPECT_EQ(bits.pictureData[1], 0x00);

    Icon rgb(kIconRgb, 3, 2);
    rgb.SetIconPoint(0, 0, 0xA0B0C0);
    rgb.SetIconPoint(1, 0, 0x112233);
    // RGB pixels are stored with the high byte of the value first, three bytes each and no gap
    // between pixels.
    EXPECT_EQ(Bytes(rgb.pictureData, rgb.pictureData + 6), (Bytes{0xA0, 0xB0, 0xC0, 0x11, 0x22, 0x33}));
    EXPECT_EQ(rgb.GetIconPoint(1, 0), 0x112233u);

    Icon index(kIconIndex, 4, 4);
    index.SetIconPoint(3, 3, 0x1213);
    // Pixel (3, 3) of a 4 x 4 picture is byte 3 * 4 + 3 = 15, and only the low byte of the value
    // is kept.
    EXPECT_EQ(index.pictureData[15], 0x13);
    EXPECT_EQ(index.GetIconPoint(3, 3), 0x13u);

    Icon *all[] = {&bits, &rgb, &index};
    // One point just outside each edge. Both coordinates have to be checked on their own: in the
    // 10-wide bitmap, (10, 0) would otherwise land on pixel 10, which is (0, 1).
    for (Icon *icon : all)
        for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {icon->width, 0}, {0, icon->height}}) {
            icon->SetIconPoint(x, y, 0xFFFFFF);
            EXPECT_EQ(icon->GetIconPoint(x, y), 0u);
        }
    EXPECT_EQ(rgb.GetIconPoint(0, 0), 0xA0B0C0u) << "writes outside left the pixels alone";
    Icon empty;
    EXPECT_EQ(empty.GetIconPoint(0, 0), 0u);
    empty.SetIconPoint(0, 0, 1);
}

TEST_F(IconTest, SavedPicturesHaveThePayloadLayoutAndLoadBack)
{
    Icon index(kIconIndex, 2, 1);
    index.colorCount = 3;
    index.palette[0] = 0x102030;
    // Entry 255 lies beyond the colorCount of 3; finding it in the record shows that the whole
    // palette is saved, not just the used part.
    index.palette[255] = 0xAABBCC;
    index.SetIconPoint(0, 0, 9);
    index.SetIconPoint(1, 0, 2);
    ASSERT_TRUE(index.IconSaveIcon("idx"));
    int type = 0, size = 0;
    IconLibrary *lib = IconLibrary::IconLibReadOpen("idx", &type, &size, 1);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(type, kIconTypeIndex);
    // Three header integers, 256 palette entries of three bytes, and two pixels of one byte: 782
    // bytes.
    ASSERT_EQ(size, 12 + 768 + 2);
    Bytes payload(static_cast<size_t>(size));
    lib->IconLibReadRead(payload.data(), size);
    IconLibrary::IconLibReadClose(lib);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 15),
              (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0x10, 0x20, 0x30}));
    // Offset 777 is the last palette entry, 255 * 3 bytes into the palette; the two pixels follow
    // it directly.
    EXPECT_EQ(Bytes(payload.begin() + 12 + 765, payload.end()), (Bytes{0xAA, 0xBB, 0xCC, 9, 2}));

    Icon bits(kIconBitmap, 10, 3);
    bits.SetIconPoint(0, 1, 1);
    ASSERT_TRUE(bits.IconSaveIcon("bits"));
    Icon rgb(kIconRgb, 2, 2);
    rgb.SetIconPoint(1, 1, 0x010203);
    ASSERT_TRUE(rgb.IconSaveIcon("rgb"));

    Icon a("idx", 1), b("bits", 1), c("rgb", 1);
    EXPECT_EQ(a.kind, kIconIndex);
    EXPECT_EQ(a.colorCount, 3);
    EXPECT_EQ(a.palette[0], 0x102030u);
    EXPECT_EQ(a.palette[255], 0xAABBCCu);
    EXPECT_EQ(a.GetIconPoint(0, 0), 9u);
    EXPECT_EQ(b.kind, kIconBitmap);
    EXPECT_EQ(b.width, 10);
    // Nothing set these colours before saving: a bitmap comes back with two colours, the first of
    // them white.
    EXPECT_EQ(b.colorCount, 2);
    EXPECT_EQ(b.palette[0], 0xFFFFFFu);
    EXPECT_EQ(b.pictureData[1], 0x04);
    EXPECT_EQ(c.kind, kIconRgb);
    EXPECT_EQ(c.GetIconPoint(1, 1), 0x010203u);
    EXPECT_EQ(c.GetIconPoint(0, 0), 0u);

    // Saving under a name that exists replaces the record.
    Icon other(kIconBitmap, 3, 3);
    ASSERT_TRUE(other.IconSaveIcon("rgb"));
    Icon replaced("rgb", 1);
    EXPECT_EQ(replaced.kind, kIconBitmap);
    EXPECT_EQ(replaced.width, 3);

    Icon empty;
    EXPECT_FALSE(empty.IconSaveIcon("empty"));
    EXPECT_FALSE(bits.IconSaveIcon(nullptr));
    // From here the picture is valid and only the library is at fault, so the refusals come from
    // opening it.
    unlink(kIconLibFile);
    EXPECT_FALSE(bits.IconSaveIcon("bits")) << "no library to write into";
    writeText(kIconLibFile, "not a library");
    EXPECT_FALSE(bits.IconSaveIcon("bits"));
}

TEST_F(IconTest, ShortOrImpossibleRecordsLeaveNoPixelsOrZeroPixels)
{
    appendRaw("short", kIconTypeBitmap, ints({4, 4})); // header only: pixels stay zero
    appendRaw("half", kIconTypeRgb, ints({2, 2}));     // 12 bytes promised, none there
    appendRaw("nosize", kIconTypeBitmap, ints({4}));   // the height reads as 0
    // An index header has a third integer, the colour count. The negative width has to be refused
    // before it enters a size calculation.
    appendRaw("negative", kIconTypeIndex, ints({-3, 5, 2}));
    // 30000 * 30000 * 3 is 2,700,000,000, more than a 32-bit int holds, so the size has to be
    // worked out in 64 bits.
    appendRaw("huge", kIconTypeRgb, ints({30000, 30000}));
    appendRaw("other", 12345, ints({1, 1, 1}));
    Icon s("short", 1);
    EXPECT_EQ(s.kind, kIconBitmap);
    ASSERT_NE(s.pictureData, nullptr);
    // 4 x 4 pixels are 16 bits, so these two bytes are the whole picture.
    EXPECT_EQ(s.pictureData[0] | s.pictureData[1], 0);
    Icon h("half", 1);
    ASSERT_NE(h.pictureData, nullptr);
    EXPECT_EQ(h.GetIconPoint(1, 1), 0u);
    for (const char *name : {"nosize", "negative", "huge", "other", "absent"}) {
        Icon icon(name, 1);
        EXPECT_EQ(icon.pictureData, nullptr) << name;
    }
    Icon absent("absent", 1);
    EXPECT_EQ(absent.kind, kIconEmpty);
}

TEST_F(IconTest, BuiltInPicturesLoadWithoutTheFile)
{
    // With the file gone, whatever loads below can only come from the built-in image.
    unlink(kIconLibFile);
    Icon icon("selecta", 0);
    EXPECT_EQ(icon.kind, kIconIndex);
    EXPECT_EQ(icon.width, 12);
    EXPECT_EQ(icon.height, 12);
    EXPECT_EQ(icon.colorCount, 20);
    EXPECT_EQ(icon.palette[3], 0xFFFFFFu);
    EXPECT_EQ(icon.palette[9], 0xFFFF00u);
    // Each pixel is a palette index and has to stay below the picture's colour count of 20.
    for (int i = 0; i < 144; ++i) EXPECT_LT(icon.pictureData[i], 20) << i;
    Icon splash("qumsplsh", 0);
    EXPECT_EQ(splash.width, 412);
    EXPECT_EQ(splash.height, 90);
    // The argument 1 rules out falling back to the built-in picture of the same name.
    Icon fileOnly("selecta", 1);
    EXPECT_EQ(fileOnly.pictureData, nullptr);
}

TEST_F(IconTest, TheDefaultPictureIsSharedAndBorrowed)
{
    Icon *a = Icon::IconLoadDefaultIcon();
    // Both calls return one object, so a caller that changed or deleted it would do so for the
    // others too.
    EXPECT_EQ(a, Icon::IconLoadDefaultIcon());
    EXPECT_EQ(a->width, 16);
    EXPECT_EQ(a->height, 16);
    EXPECT_EQ(a->kind, kIconBitmap);
    EXPECT_EQ(a->colorCount, 2);
    EXPECT_EQ(a->palette[0], 0xFFFFFFu);
    EXPECT_EQ(a->palette[1], 0u);
    EXPECT_EQ(a->borrowedData, 1);
    // A frame with both diagonals.
    EXPECT_EQ(a->GetIconPoint(0, 0), 1u);
    EXPECT_EQ(a->GetIconPoint(15, 7), 1u);
    EXPECT_EQ(a->GetIconPoint(4, 4), 1u);
    // 11 + 4 = 15 puts this point on the second diagonal; (5, 7) below is on neither diagonal nor
    // the frame.
    EXPECT_EQ(a->GetIconPoint(11, 4), 1u);
    EXPECT_EQ(a->GetIconPoint(5, 7), 0u);
}

TEST_F(IconTest, XBitmapTextFiles)
{
    writeText("ten.xbm", "#define ten_width 10\n#define ten_height 2\nstatic unsigned char ten_bits[] = {\n"
                         "   0xff, 0xFF, 0x01,\n 0xC0 };\n");
    Icon ten("ignored", "ten.xbm");
    ASSERT_EQ(ten.kind, kIconBitmap);
    EXPECT_EQ(ten.width, 10);
    EXPECT_EQ(ten.height, 2);
    EXPECT_EQ(ten.colorCount, 2);
    // Row 0: ten set pixels (the six padding bits of 0xFF dropped); row 1: pixel 0 only.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(ten.GetIconPoint(x, 0), 1u) << x;
        EXPECT_EQ(ten.GetIconPoint(x, 1), x == 0 ? 1u : 0u) << x;
    }
    // The text pads each row to whole bytes, but memory does not: pixel 0 of row 1 becomes pixel
    // 10, so byte 1 holds bits 0 and 1 from row 0 and bit 2 from row 1, which is 0x07.
    EXPECT_EQ(Bytes(ten.pictureData, ten.pictureData + 3), (Bytes{0xFF, 0x07, 0x00}));

    // Bytes on the "bits" line itself, and a picture name holding an x.
    writeText("x.xbm", "#define x_width 8\n#define x_height 2\nstatic char x_bits[] = { 0x81,\n0x7e};\n");
    Icon x("", "x.xbm");
    EXPECT_EQ(Bytes(x.pictureData, x.pictureData + 2), (Bytes{0x81, 0x7E}));

    // A file that ends early keeps the rows it has and does not wait for more.
    writeText("cut.xbm", "#define c_width 8\n#define c_height 4\nstatic char c_bits[] = {\n 0x0f, 0x");
    Icon cut("", "cut.xbm");
    ASSERT_NE(cut.pictureData, nullptr);
    EXPECT_EQ(cut.pictureData[0], 0x0F);
    // Row 2 was never reached and keeps the zero it was created with.
    EXPECT_EQ(cut.pictureData[2], 0x00);

    struct Bad {
        const char *what, *text;
    } bad[] = {
        {"no bits line", "#define a_width 8\n#define a_height 8\n"},
        {"no width", "#define a_height 8\nstatic char a_bits[] = {0x01};\n"},
        {"no height", "#define a_width 8\nstatic char a_bits[] = {0x01};\n"},
        {"zero width", "#define a_width 0\n#define a_height 8\nstatic char a_bits[] = {0x01};\n"},
        {"empty file", ""},
    };
    for (const Bad &b : bad) {
        writeText("bad.xbm", b.text);
        Icon icon("", "bad.xbm");
        EXPECT_EQ(icon.pictureData, nullptr) << b.what;
        EXPECT_EQ(icon.kind, kIconEmpty) << b.what;
    }
    Icon missing("", "no-such.xbm"), none("", static_cast<const char *>(nullptr));
    EXPECT_EQ(missing.pictureData, nullptr);
    EXPECT_EQ(none.pictureData, nullptr);
}

} // namespace

TEST_F(IconTest, PicturesOfOneFamilyDifferFromEachOther)
{
    unlink(kIconLibFile);
    // Pictures that stand for different states or kinds of one thing, each group of one size.
    struct Family {
        int size;
        std::vector<const char *> names;
    } families[] = {
        {12, {"selectn", "selectp", "selectf", "selecta"}},
        {12, {"inact12", "qumfold1", "qumfold2", "machine", "drive", "network", "descrip"}},
        {32, {"password", "passold", "coninfo"}},
        {32, {"lightneu", "lightrcv", "lightsnd"}},
    };
    for (const Family &f : families) {
        // Starts afresh for each family, so pictures are compared only within their group. The
        // comparison is of palette indexes, not of the colours they show.
        std::vector<std::vector<unsigned char>> seen;
        for (const char *name : f.names) {
            Icon icon(name, 0);
            ASSERT_EQ(icon.kind, kIconIndex) << name;
            ASSERT_EQ(icon.width, f.size) << name;
            ASSERT_EQ(icon.height, f.size) << name;
            // The kind and size assertions above make this range valid: an index picture has one
            // byte per pixel.
            std::vector<unsigned char> px(icon.pictureData, icon.pictureData + f.size * f.size);
            for (size_t i = 0; i < seen.size(); ++i) EXPECT_NE(px, seen[i]) << name << " looks like " << f.names[i];
            seen.push_back(px);
        }
    }
}
