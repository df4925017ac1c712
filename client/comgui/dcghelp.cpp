// The help interface's paths and the display-free half of the built-in viewer: the help language, the help
// directory, and reading the key file and the text file of a language.
#include "client/comgui/dcghelp.h"
#include "common/opt/optobj.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Two-letter LANG values and the language directories they stand for.
struct LanguageRow {
    const char *lang;
    const char *language;
};
constexpr LanguageRow kShortLanguages[] = {
    {"Ja", "Ja_JP"}, {"Zh", "Zh_CN"}, {"de", "de_DE"}, {"en", "en_US"}, {"es", "es_ES"}, {"fr", "fr_FR"},
    {"it", "it_IT"}, {"ja", "ja_JP"}, {"ko", "ko_KR"}, {"pt", "pt_BR"}, {"sv", "sv_SE"}, {"zh", "zh_CN"},
};

// Key file lines are read up to this many characters.
constexpr int kKeyLineMax = 1022;

void copyCut(char *out, size_t size, const char *text)
{
    if (size == 0) return;
    snprintf(out, size, "%s", text ? text : "");
}

} // namespace

DcgHelp::DcgHelp(const char *volume, const char *section)
{
    copyCut(volumeName, sizeof volumeName, volume);
    copyCut(sectionName, sizeof sectionName, section);
    volumePath[0] = sectionPath[0] = '\0';
    cgUpdateVolumePath();
}

DcgHelp::~DcgHelp() {}

void DcgHelp::cgDisplayHelpSection(const char *) {}
void DcgHelp::cgDisplayHelpSection(unsigned short) {}
void DcgHelp::cgDisplayHelp(const char *) {}
void DcgHelp::cgDisplayHelp(unsigned short) {}
void DcgHelp::cgDisplayHelpOnHelp() {}
void DcgHelp::cgDisplayHelpOnItem(void *) {}
void DcgHelp::cgDisplayHelpPickItem(void *) {}
void DcgHelp::cgReInitialize() { cgUpdateVolumePath(); }
void DcgHelp::cgQuitHelp() {}
void DcgHelp::cgDisplayGettingStarted() {}

void DcgHelp::cgHelpDirectory(char *out, size_t size)
{
    if (!out || size == 0) return;
    const char *dir = nullptr;
    if (optionObjectP && optionObjectP->optP) dir = optionObjectP->optP->vr_dir;
    else if (!(dir = getenv("VRK_DIR"))) dir = "/usr/zoma";
    size_t n = strlen(dir);
    snprintf(out, size, "%s%s", dir, n > 0 && dir[n - 1] != '/' ? "/" : "");
}

void DcgHelp::cgUpdateVolumePath()
{
    char dir[DCG_HELP_PATH_SIZE];
    cgHelpDirectory(dir, sizeof dir);
    copyCut(volumePath, sizeof volumePath, (std::string(dir) + volumeName).c_str());
    copyCut(sectionPath, sizeof sectionPath, (std::string(dir) + sectionName).c_str());
}

void DcgHelp::cgLanguageFromLang(const char *lang, char *out)
{
    if (!lang) {
        copyCut(out, DCG_HELP_LANGUAGE_SIZE, DCG_HELP_FALLBACK_LANGUAGE);
        return;
    }
    if (const char *dot = strchr(lang, '.')) {
        size_t n = static_cast<size_t>(dot - lang);
        if (n > DCG_HELP_LANGUAGE_SIZE - 1) n = DCG_HELP_LANGUAGE_SIZE - 1;
        memcpy(out, lang, n);
        out[n] = '\0';
        return;
    }
    if (strlen(lang) == 2)
        for (const LanguageRow &row : kShortLanguages)
            if (strcmp(row.lang, lang) == 0) {
                copyCut(out, DCG_HELP_LANGUAGE_SIZE, row.language);
                return;
            }
    copyCut(out, DCG_HELP_LANGUAGE_SIZE, lang);
}

void DcgHelp::cgFormatVolume(const char *pattern, const char *language, char *out, size_t size)
{
    if (!out || size == 0) return;
    const char *p = pattern ? pattern : "";
    const char *at = strstr(p, "%s");
    if (!at) {
        copyCut(out, size, p);
        return;
    }
    snprintf(out, size, "%.*s%s%s", static_cast<int>(at - p), p, language ? language : "", at + 2);
}

int DcgHelp::cgReadKeyFile(const char *path, HelpKeyList **list)
{
    if (!list) return 0;
    *list = nullptr;
    FILE *file = path ? fopen(path, "r") : nullptr;
    if (!file) return 0;
    int count = 0;
    char line[kKeyLineMax + 2];
    while (fgets(line, sizeof line, file)) {
        // The rest of an over-long line is dropped, so that it is never read as a line of its own.
        if (!strchr(line, '\n')) {
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n') {}
        }
        int first = 0, id = 0, level = 0, consumed = 0;
        if (sscanf(line, "%d:RES%d:%d: %n", &first, &id, &level, &consumed) != 3) continue;
        char *title = line + consumed;
        title[strcspn(title, "\r\n")] = '\0';
        char listed[DCG_HELP_TITLE_MAX + 1];
        size_t used = 0;
        for (int l = 1; l < level && used + 4 <= DCG_HELP_TITLE_MAX; ++l) {
            memcpy(listed + used, "    ", 4);
            used += 4;
        }
        snprintf(listed + used, sizeof listed - used, "%s", title);
        HelpKeyList *entry = new (std::nothrow) HelpKeyList{};
        char *copy = new (std::nothrow) char[strlen(listed) + 1];
        if (!entry || !copy) {
            delete entry;
            delete[] copy;
            break;
        }
        strcpy(copy, listed);
        entry->line = static_cast<uint32_t>(first);
        entry->resourceId = static_cast<uint32_t>(id);
        entry->title = copy;
        entry->next = *list;
        *list = entry;
        ++count;
    }
    fclose(file);
    return count;
}

void DcgHelp::cgFreeKeys(HelpKeyList *list)
{
    while (list) {
        HelpKeyList *next = list->next;
        delete[] list->title;
        delete list;
        list = next;
    }
}

char *DcgHelp::cgReadTextFile(const char *path)
{
    FILE *file = path ? fopen(path, "rb") : nullptr;
    if (!file) return nullptr;
    char *buffer = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        buffer = new (std::nothrow) char[static_cast<size_t>(size) + 1];
        if (buffer && fread(buffer, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            delete[] buffer;
            buffer = nullptr;
        }
        if (buffer) buffer[size] = '\0';
    }
    fclose(file);
    return buffer;
}

HelpKeyList *DcgHelp::cgFindSection(HelpKeyList *list, int count, const char *name, int *position)
{
    int id = 0;
    if (!name || sscanf(name, "res%d", &id) != 1) return nullptr;
    // The list runs from the last section of the file to the first, so the first match is the last one.
    int place = count;
    for (HelpKeyList *k = list; k; k = k->next, --place)
        if (k->resourceId == static_cast<uint32_t>(id)) {
            if (position) *position = place;
            return k;
        }
    return nullptr;
}

HelpKeyList *DcgHelp::cgSectionAt(HelpKeyList *list, int count, int index)
{
    if (index < 0 || index >= count) return nullptr;
    int place = count - 1;
    for (HelpKeyList *k = list; k; k = k->next, --place)
        if (place == index) return k;
    return nullptr;
}
