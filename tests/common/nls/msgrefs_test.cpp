// Every message number that the code uses must be in the repository built from common/nls/messages.txt. The
// numbers are found where code writes them: as the numeric literal of an nl* or trNls* call, or as NLMSG(n).
#include "common/ut/byteorder.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The calls and the position of their message-number argument.
const std::map<std::string, size_t> kCalls = {
    {"nlprintf", 0},    {"nlcprintf", 0},       {"nlmessage", 0},      {"nlMessage", 0},       {"nlresponse", 0},
    {"nlapimsg", 0},    {"nlfprintf", 1},       {"nlsprintf", 1},      {"nlvsprintf", 1},      {"nlvfprintf", 1},
    {"trNlsPrintf", 2}, {"trNlsTracePoint", 3}, {"trNlsLogPrintf", 3}, {"trNlsvLogPrintf", 3}, {"NLMSG", 0},
};

// Blanks out comments and the contents of string and character literals, keeping the line structure.
std::string codeOnly(const std::string &src)
{
    // The result keeps the length of src. The scan reads src while it writes to out, so a blanked
    // character can't change how its neighbour is read.
    std::string out = src;
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (size_t i = 0; i < out.size(); i++) {
        char c = src[i], n = i + 1 < src.size() ? src[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && n == '/') state = Line, out[i] = ' ';
            else if (c == '/' && n == '*') state = Block, out[i] = ' ';
            else if (c == '"') state = Str;
            else if (c == '\'') state = Chr;
            break;
        case Line:
            if (c == '\n') state = Code;
            else out[i] = ' ';
            break;
        case Block:
            if (c == '*' && n == '/') {
                // Both characters of the terminator are blanked and the slash is skipped. Read
                // again as code, that slash could open a new comment with a following slash or
                // star.
                out[i] = out[i + 1] = ' ';
                i++;
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case Str:
        case Chr:
            // An escape is taken as a pair, so the quote in \" doesn't close the literal.
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size()) out[++i] = ' ';
            } else if (c == (state == Str ? '"' : '\'')) {
                // The closing quote stays in the output. A string argument thus becomes quotes
                // around blanks, which is no number, and commas or brackets inside it can't
                // disturb the argument split.
                state = Code;
            } else {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can
// hold.
bool isIdent(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The message numbers written as literals at the message-number argument of the known calls.
std::vector<unsigned> messageNumbers(const std::string &source)
{
    std::string code = codeOnly(source);
    std::vector<unsigned> found;
    for (size_t i = 0; i < code.size(); i++) {
        // Only the start of a word is looked up, so the nlprintf inside mynlprintf is not taken
        // for a call.
        if (!isIdent(code[i]) || (i > 0 && isIdent(code[i - 1]))) continue;
        size_t j = i;
        while (j < code.size() && isIdent(code[j])) j++;
        auto call = kCalls.find(code.substr(i, j - i));
        size_t k = j;
        while (k < code.size() && isspace(static_cast<unsigned char>(code[k]))) k++;
        if (call == kCalls.end() || k >= code.size() || code[k] != '(') {
            // The loop's own increment then lands on j, the first character after the word.
            i = j - 1;
            continue;
        }
        // Split the arguments at top-level commas.
        std::vector<std::string> args(1);
        // Open brackets inside the argument list. In nlsprintf(buf + strlen(f(a, b)), 11174, date)
        // the comma between a and b is met at depth 2 and doesn't split, so args[1] is " 11174".
        int depth = 0;
        for (size_t p = k + 1; p < code.size(); p++) {
            char c = code[p];
            if (c == '(' || c == '[' || c == '{') depth++;
            if (c == ')' || c == ']' || c == '}') {
                // At depth 0 a closing bracket is the call's own and ends the list.
                if (depth == 0) break;
                depth--;
            }
            if (c == ',' && depth == 0) args.emplace_back();
            else args.back() += c;
        }
        if (call->second < args.size()) {
            std::string a = args[call->second];
            size_t b = a.find_first_not_of(" \t\n"), e = a.find_last_not_of(" \t\n");
            if (b != std::string::npos) a = a.substr(b, e - b + 1);
            // Only plain decimal digits count. Variables, 0x10 and the parameters of a declaration
            // drop out here, and stoul never sees an empty text.
            if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos)
                found.push_back(static_cast<unsigned>(std::stoul(a)));
        }
        // Go on after the name, not after the call, so that calls nested in the arguments are
        // scanned too: nlprintf(5, nlmessage(7)) gives 5 and 7.
        i = j - 1;
    }
    return found;
}

std::string readAll(const fs::path &p)
{
    // Binary mode keeps the byte offsets that the repository lookup depends on. A file that can't
    // be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}

TEST(MessageReferences, ScannerFindsTheNumbersCodeWrites)
{
    struct Case {
        const char *code;
        std::vector<unsigned> numbers;
    } cases[] = {
        {"nlprintf(1823, word);", {1823}},
        {"nlfprintf(stderr, 1826, name);", {1826}},
        {"nlsprintf(buf + strlen(f(a, b)), 11174, date);", {11174}},
        {"trNlsLogPrintf(__FILE__, __LINE__, TR_MEMORY, 21153, handle);", {21153}},
        {"trNlsPrintf(__FILE__, __LINE__, 20279,\n  elapsed, diff);", {20279}},
        {"static const uint16_t msgs[] = {NLMSG(20308), NLMSG( 20309 )};", {20308, 20309}},
        {"int nlprintf(uint16_t msgno, ...);", {}},
        {"// nlprintf(1111) in a comment\n/* nlMessage(2222, b) */ x = \"nlprintf(3333)\";", {}},
        {"mynlprintf(4444); nlprintf (msgNo); nlprintf(0x10);", {}},
        {"nlMessage(1055, buf, a, b); nlcprintf(1, x);", {1055, 1}},
    };
    for (const Case &c : cases) EXPECT_EQ(messageNumbers(c.code), c.numbers) << c.code;
}

TEST(MessageReferences, EveryNumberInCodeIsInTheRepository)
{
    // The environment variable, when set, takes precedence over the directory compiled in.
    const char *bin = getenv("VRK_BINARY_DIR");
    std::string repo = readAll(fs::path(bin ? bin : VRK_BINARY_DIR) / "vrcameng.txt");
    ASSERT_GE(repo.size(), 64u) << "the repository was not built";
    // The table starts at byte 64 with two bytes for each number, and zero means no such message.
    // Message 1 is at 64, message 1823 at 64 + 2 * 1822 = 3708. Number 0 would wrap to offset 62,
    // before the table, hence the test m >= 1.
    auto known = [&](unsigned m) {
        size_t at = 64 + 2 * (static_cast<size_t>(m) - 1);
        return m >= 1 && at + 2 <= repo.size() &&
               GetTwo(reinterpret_cast<const unsigned char *>(repo.data()) + at) != 0;
    };
    // A set, so a number used several times in one file is listed once.
    std::set<std::string> missing;
    size_t files = 0;
    for (const char *top : {"common", "client", "api", "admin", "helpers"}) {
        fs::path root = fs::path(VRK_SOURCE_DIR) / top;
        if (!fs::exists(root)) continue;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
            files++;
            for (unsigned m : messageNumbers(readAll(entry.path())))
                if (!known(m))
                    missing.insert(std::to_string(m) + " (" + fs::relative(entry.path(), VRK_SOURCE_DIR).string() +
                                   ")");
        }
    }
    // Without this check a wrong source directory would let the test pass with nothing scanned.
    EXPECT_GT(files, 0u);
    std::string list;
    for (const std::string &m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "message numbers used in code but missing from common/nls/messages.txt:" << list;
}
