// Fuzzes the BMP reader and the import with arbitrary file bytes in a scratch directory: analyze, read every row
// and import into a fresh library. Nothing may be read or written outside the reader's tables and buffers, and an
// import either adds one sound record or leaves the library as it was.
// The reader, the pictures and the library are compiled in directly: none of them calls Motif or X.
#include "client/unx/motif/bmp.cpp"
#include "client/unx/motif/icon.cpp"
#include "client/unx/motif/iconlib.cpp"
#include <cstdint>
#include <cstdlib>

extern "C" {
char icon_memory_datei[] = {0};
extern const int icon_memory_size;
const int icon_memory_size = 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool inScratch = false;
    if (!inScratch) {
        char dir[] = "/tmp/bmp_fuzz.XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) abort();
        inScratch = true;
    }
    FILE *f = fopen("in.bmp", "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);

    BMPInfoType bmp;
    bmp.setFileName("in.bmp");
    if (bmp.analyze() == kBmpOk) {
        if ((bmp.bitsPerPixel < 24 && bmp.paletteCount > 256) || bmp.bytesPerLine < 0) abort();
        // Rows bounded so that a huge but sound header does not spin for long.
        for (int r = 0; r < 4096 && bmp.readData() == 0; ++r) {}
    }

    if (!IconLibrary::IconLibCreate()) abort();
    Icon::AddBMPtoIcons("in.bmp", "fuzz");
    Icon icon("fuzz", 1);
    if (icon.kind != kIconEmpty && (icon.kind != kIconIndex || icon.width < 1 || icon.height < 1)) abort();
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            if (icon.GetIconPoint(x, y) > 19) abort(); // only background and standard slots are written
    unlink(kIconLibFile);
    unlink("in.bmp");
    return 0;
}
