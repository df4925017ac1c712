// winhelp: builds the window client's help files from one source, so that the line numbers of the key file
// always match the text file.
// Usage: winhelp SOURCE KEYFILE TEXTFILE
//
// Source: "#" in the first column starts a comment line; "@section NUMBER LEVEL TITLE" starts the section
// shown for the widget named "res" NUMBER, at nesting level LEVEL (1 the top) with that title; every other line
// is help text. The text file holds the text lines in order; the key file one line per section,
// "FIRST:RESNUMBER:LEVEL: TITLE", FIRST being the section's first line in the text file (counted from 1).
// A number may start one section only: the viewer shows the last section of a number, so a second one would
// hide the first without a word.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void fail(const std::string &where, const std::string &why)
{
    fprintf(stderr, "%s: %s\n", where.c_str(), why.c_str());
    exit(1);
}

bool isNumber(const std::string &s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: winhelp SOURCE KEYFILE TEXTFILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) fail(argv[1], "cannot be read");
    std::ostringstream key, text;
    std::string line;
    int sourceLine = 0, textLine = 0, sections = 0;
    std::set<std::string> numbers;
    while (std::getline(in, line)) {
        ++sourceLine;
        const std::string where = std::string(argv[1]) + ":" + std::to_string(sourceLine);
        if (!line.empty() && line[0] == '#') continue;
        if (line.rfind("@section", 0) == 0) {
            std::istringstream words(line.substr(8));
            std::string number, level, title;
            words >> number >> level;
            std::getline(words >> std::ws, title);
            if (!isNumber(number) || !isNumber(level) || level == "0" || title.empty())
                fail(where, "a section needs a number, a level of 1 or more and a title");
            if (title.size() > 200) fail(where, "the title is longer than 200 characters");
            if (!numbers.insert(number).second) fail(where, "section " + number + " is there already");
            key << textLine + 1 << ":RES" << number << ":" << level << ": " << title << "\n";
            ++sections;
            continue;
        }
        if (line.size() > 1000) fail(where, "a text line is longer than 1000 characters");
        text << line << "\n";
        ++textLine;
    }
    if (sections == 0) fail(argv[1], "holds no section");
    std::ofstream keyOut(argv[2]), textOut(argv[3]);
    keyOut << key.str();
    textOut << text.str();
    if (!keyOut.good() || !textOut.good()) fail(argv[2], "could not be written");
    return 0;
}
