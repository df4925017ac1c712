// Fuzzes the icon library reader and writers with arbitrary library bytes: as the built-in image (search and
// read every record) and as the file "icons.ncc" in a scratch directory (search, read, append, delete and
// compact). Nothing may read past the bytes given; a writer that succeeds must leave a library that reads.
// The reader is compiled in directly: it uses neither Motif nor X.
#include "client/unx/motif/iconlib.cpp"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
char icon_memory_datei[] = {0};
extern const int icon_memory_size;
const int icon_memory_size = 1;
}

namespace {

void readAll(char fileOnly)
{
    IconLibrary *search = IconLibrary::IconLibSearchOpen(fileOnly);
    if (!search) return;
    char name[kIconLibNameMax];
    int type, size;
    std::vector<std::string> names;
    while (search->IconLibSearchNext(name, &type, &size) && names.size() < 64) names.push_back(name);
    IconLibrary::IconLibSearchClose(search);
    for (const std::string &n : names) {
        if (n.empty()) continue; // a stored empty name is sound but no one can ask for it
        IconLibrary *read = IconLibrary::IconLibReadOpen(n.c_str(), &type, &size, fileOnly);
        if (!read) abort(); // the search reported it, so the reader must find it
        unsigned char buffer[512];
        int total = 0;
        for (int got; (got = read->IconLibReadRead(buffer, sizeof buffer)) > 0;) total += got;
        if (total != size) abort();
        IconLibrary::IconLibReadClose(read);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool inScratch = false;
    if (!inScratch) {
        char dir[] = "/tmp/iconlib_fuzz.XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) abort();
        inScratch = true;
    }
    std::vector<unsigned char> image(data, data + size);
    IconLibrary::IconLibSetImage(image.data(), static_cast<int64_t>(image.size()));
    readAll(0);
    IconLibrary::IconLibSetImage(nullptr, 0);

    FILE *f = fopen(kIconLibFile, "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
    readAll(1);
    IconLibrary *w = IconLibrary::IconLibWriteOpen("fuzz", 77001);
    if (w) {
        unsigned char pic[6] = {1, 1, 0, 0, 0, 0};
        w->IconLibWriteWrite(pic, sizeof pic);
        IconLibrary::IconLibWriteClose(w);
        int type, got;
        IconLibrary *r = IconLibrary::IconLibReadOpen("fuzz", &type, &got, 1);
        if (!r && IconLibrary::IconLibLastError() != IconLibNotFound)
            abort(); // an append onto a sound library leaves a sound library
        IconLibrary::IconLibReadClose(r);
    }
    IconLibrary::IconLibDelete("a");
    if (IconLibrary::IconLibReorg()) readAll(1);
    unlink(kIconLibFile);
    return 0;
}
