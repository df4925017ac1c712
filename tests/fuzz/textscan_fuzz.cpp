// Fuzz target for the scanners of user-given text: option-statement words (plain and quoted), date and time
// texts in every installed format, hexadecimal texts and query-pattern encoding.
#include "common/cu/codepage.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    // The first byte chooses the formats; the rest is the text, terminated as callers pass it.
    nlsOptSetDateFormat(data[0] % 6);
    nlsOptSetTimeFormat((data[0] >> 3) % 5);
    setDateFmt(&nls);
    setTimeFmt(&nls);
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.c_str(); // up to the first zero, as a C text

    std::vector<char> word(text.size() + 1);
    std::string line = text;
    for (char *src = line.data(); *src != '\0';) {
        char *before = src;
        GetQuotedToken(&src, word.data());
        if (src == before) break;
    }
    line = text;
    for (char *src = line.data(); *src != '\0';) {
        char *before = src;
        GetToken(&src, word.data());
        if (src == before) break;
    }

    nfDate d;
    memset(&d, 0, sizeof d);
    dateParse(text.c_str(), &d);
    timeParse(text.c_str(), &d);
    char date[12], time[12];
    dateFmt(&d, date, time);

    Hex2Int(text.c_str());
    HexCmp(text.c_str(), "0123456789abcdef", 16);
    std::string upper = text;
    utilParseToggle(upper.data(), 1, 0);

    std::vector<unsigned char> pattern(data + 1, data + size);
    EncodePattern(pattern.data(), static_cast<int32_t>(pattern.size()));
    SelectiveEncodePattern(pattern.data(), static_cast<int32_t>(pattern.size()));
    Cvt2ServerCS(CP_EBCDIC, pattern.data(), static_cast<uint32_t>(pattern.size()));
    return 0;
}
