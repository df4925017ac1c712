// Builds the window client's built-in icon library: the program's pictures, appended to a fresh "icons.ncc" in a
// scratch directory through the library's own writer, then exported as the source array that is compiled into
// the program. Every picture is the text drawing ARTDIR/NAME.txt: one line per row of pixels, top to bottom, all
// of one length, one character per pixel naming its palette slot (the table artSlots below; "." is slot 0, which
// highlighted rows show in their own background). A missing drawing, or one of another size than its record's,
// fails the run, so the image never ships a picture that nobody drew.
// Usage: vrkiconart OUTPUT.c ARTDIR
#include "client/unx/motif/iconlib.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// This program builds the built-in image, so it has none of its own.
extern "C" {
char icon_memory_datei[] = {0};
extern const int icon_memory_size;
const int icon_memory_size = 1;
}

namespace {

struct Picture {
    const char *name;
    int size; // square pictures; the splash picture is the one exception
};

// The records in the order the program ships them.
constexpr Picture pictures[] = {
    {"selecta", 12},  {"selectp", 12},  {"password", 32}, {"passold", 32},  {"selectf", 12},  {"selectn", 12},
    {"bkup", 40},     {"bkupp", 40},    {"bkupx", 40},    {"rest", 40},     {"restp", 40},    {"restx", 40},
    {"arch", 40},     {"archp", 40},    {"archx", 40},    {"ret", 40},      {"retp", 40},     {"retx", 40},
    {"start", 40},    {"startp", 40},   {"qumsplsh", 0},  {"option32", 32}, {"filedel", 32},  {"inact12", 12},
    {"bkarch", 48},   {"rdest", 32},    {"uview32", 32},  {"plcyinf", 32},  {"info32", 32},   {"search", 32},
    {"alist", 32},    {"coninfo", 32},  {"prompt", 32},   {"rrest", 32},    {"descrip", 12},  {"drive", 12},
    {"file", 12},     {"machine", 12},  {"network", 12},  {"descrp32", 32}, {"drive32", 32},  {"file32", 32},
    {"machin32", 32}, {"netwrk32", 32}, {"fexist", 32},   {"tbinfo", 24},   {"tbmagnif", 24}, {"tbsel", 24},
    {"tbdesel", 24},  {"tbactiv", 24},  {"tbinact", 24},  {"qumfold1", 12}, {"qumfold2", 12}, {"qumfld32", 32},
    {"archive", 40},  {"backup", 40},   {"retriev", 40},  {"restore", 40},  {"startup", 40},  {"archivex", 40},
    {"backupx", 40},  {"retrievx", 40}, {"restorex", 40}, {"startupx", 40}, {"lightneu", 32}, {"lightrcv", 32},
    {"lightsnd", 32}, {"activ24", 24},  {"point24", 24},  {"point32", 32},  {"option24", 24}, {"inact24", 24},
    {"rest24", 24},   {"arch24", 24},   {"adel24", 24},   {"bkup24", 24},   {"est24", 24},    {"ret24", 24},
    {"filton24", 24}, {"fltoff24", 24},
};

// Palette of every picture: the application's slots 0 and 1 and its eighteen standard colours.
constexpr unsigned char slotColours[20][3] = {
    {192, 192, 192}, {0, 0, 0},       {0, 0, 0},       {255, 255, 255}, {255, 0, 0},
    {0, 255, 0},     {0, 0, 255},     {0, 255, 255},   {255, 0, 255},   {255, 255, 0},
    {80, 80, 80},    {128, 128, 128}, {170, 170, 170}, {255, 128, 128}, {128, 255, 128},
    {128, 128, 255}, {128, 255, 255}, {255, 255, 128}, {255, 128, 255}, {0, 0, 128},
};

// The characters of a text drawing and the palette slots they name.
constexpr struct {
    char letter;
    unsigned char slot;
} artSlots[] = {
    {'.', 0},  {'f', 1},  {'#', 2},  {'w', 3},  {'r', 4},  {'g', 5},  {'b', 6},  {'c', 7},  {'m', 8},  {'y', 9},
    {'d', 10}, {'G', 11}, {'l', 12}, {'R', 13}, {'N', 14}, {'B', 15}, {'C', 16}, {'Y', 17}, {'M', 18}, {'n', 19},
};

// The pixels of a picture's text drawing, which must be w x h -> false, reported, when the drawing is missing,
// not rectangular, of another size or uses a character that names no palette slot.
bool readArt(const std::string &dir, const char *name, int w, int h, std::vector<unsigned char> *px)
{
    std::ifstream in(dir + "/" + name + ".txt");
    if (!in) {
        fprintf(stderr, "vrkiconart: %s/%s.txt: no drawing\n", dir.c_str(), name);
        return false;
    }
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(line);
    bool sized = static_cast<int>(rows.size()) == h;
    for (const std::string &r : rows) sized = sized && static_cast<int>(r.size()) == w;
    if (!sized) {
        fprintf(stderr, "vrkiconart: %s.txt: the drawing is not %d x %d pixels\n", name, w, h);
        return false;
    }
    px->clear();
    for (const std::string &r : rows)
        for (char c : r) {
            const auto *a = std::find_if(std::begin(artSlots), std::end(artSlots),
                                         [c](const auto &slot) { return slot.letter == c; });
            if (a == std::end(artSlots)) {
                fprintf(stderr, "vrkiconart: %s.txt: '%c' names no palette slot\n", name, c);
                return false;
            }
            px->push_back(a->slot);
        }
    return true;
}

bool append(const Picture &pic, const std::string &artDir)
{
    int w = pic.size ? pic.size : 412, h = pic.size ? pic.size : 90;
    std::vector<unsigned char> px;
    if (!readArt(artDir, pic.name, w, h, &px)) return false;
    std::vector<unsigned char> payload(12 + 768);
    iconLibSetInt(payload.data(), w);
    iconLibSetInt(payload.data() + 4, h);
    iconLibSetInt(payload.data() + 8, 20);
    memcpy(payload.data() + 12, slotColours, sizeof slotColours);
    payload.insert(payload.end(), px.begin(), px.end());
    IconLibrary *lib = IconLibrary::IconLibWriteOpen(pic.name, 77002);
    if (!lib) return false;
    int n = static_cast<int>(payload.size());
    bool ok = lib->IconLibWriteWrite(payload.data(), n) == n;
    IconLibrary::IconLibWriteClose(lib);
    return ok && IconLibrary::IconLibLastError() == IconLibOk;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: vrkiconart OUTPUT.c ARTDIR\n");
        return 2;
    }
    char *absolute = realpath(".", nullptr);
    std::string output = argv[1][0] == '/' ? argv[1] : std::string(absolute ? absolute : ".") + "/" + argv[1];
    std::string artDir = argv[2][0] == '/' ? argv[2] : std::string(absolute ? absolute : ".") + "/" + argv[2];
    free(absolute);
    char scratch[] = "/tmp/vrkiconart.XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0) {
        perror("vrkiconart: scratch directory");
        return 1;
    }
    bool ok = IconLibrary::IconLibCreate();
    for (const Picture &pic : pictures) ok = ok && append(pic, artDir);
    ok = ok && IconLibrary::IconLibCreateCFile(output.c_str());
    // A drawing that cannot be read has been reported; only the library's own failures are left to say.
    if (!ok && IconLibrary::IconLibLastError() != IconLibOk)
        fprintf(stderr, "vrkiconart: %s\n", IconLibrary::IconLibErrorText(IconLibrary::IconLibLastError()));
    unlink(kIconLibFile);
    rmdir(scratch);
    return ok ? 0 : 1;
}
