// Fuzz target for the wildcard pattern compiler and matcher: the input picks the special-character record,
// the form code and the output size, then holds the pattern and a subject separated by a NUL byte.
#include "common/ut/pattern.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int codes[] = {12, 11, 13, 18, 20, 23};
    static const unsigned char forms[] = {0, MX_FORM_FOUR_DOTS, MX_FORM_NO_DRIVE_CROSSING};
    if (size < 3) return 0;
    mxSpecialChars_t chars{};
    mxSetSpecialChars(codes[data[0] % 6], &chars);
    const unsigned char form = forms[data[1] % 3];
    const int32_t outSize = data[2] & 0x80 ? 2048 : data[2];
    data += 3;
    size -= 3;

    const uint8_t *split = static_cast<const uint8_t *>(memchr(data, 0, size));
    std::string pattern(reinterpret_cast<const char *>(data), split ? static_cast<size_t>(split - data) : size);
    std::string subject = split ? std::string(reinterpret_cast<const char *>(split + 1), data + size - split - 1) : "/";
    subject = subject.c_str(); // up to its own NUL

    std::vector<unsigned char> out(static_cast<size_t>(outSize) + 16, 0xA5);
    int32_t produced = 0;
    int rc = mxCompile(pattern.c_str(), out.data(), outSize, &produced, chars, form);
    for (size_t i = static_cast<size_t>(outSize); i < out.size(); ++i)
        if (out[i] != 0xA5) abort(); // wrote past the output size
    if (rc != 0) return 0;
    if (produced > outSize || produced < 5) abort();

    // A compiled form is the same whatever room it was given.
    std::vector<unsigned char> exact(static_cast<size_t>(produced));
    int32_t again = 0;
    if (mxCompile(pattern.c_str(), exact.data(), produced, &again, chars, form) != 0 || again != produced ||
        memcmp(exact.data(), out.data(), static_cast<size_t>(produced)) != 0)
        abort();

    int matched = mxMatch(exact.data(), subject.c_str(), chars);
    if (matched != 0 && matched != 1) abort();

    char text[1023];
    int shown = mxDisplayPattern(exact.data(), text, sizeof text);
    if (shown != 0 && shown != 146) abort();
    if (strlen(text) >= sizeof text) abort();
    return 0;
}
