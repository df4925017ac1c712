// Shared small helpers of the client core. The number texts take their separators from the process's NLS
// information object, so they follow the NUMBERFORMAT in force.
#include "common/ut/clmisc.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/ut/dates.h"
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>

int stricmp(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        int ca = toupper(static_cast<unsigned char>(*a));
        int cb = toupper(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

char *ul2a(char *buffer, uint32_t value)
{
    sprintf(buffer, "%lu", static_cast<unsigned long>(value));
    return buffer;
}

// Right-aligned digits from the lowest up: the decimals, the decimal separator, then the whole part grouped by
// three. Null as soon as the next character would fall before the buffer.
static char *formatRight(uint64_t value, char *buffer, size_t size, uint32_t decimals)
{
    if (buffer == nullptr || size < 2) return nullptr;
    char *p = buffer + size - 1;
    *p = '\0';
    auto put = [&](char c) {
        if (p == buffer) return false;
        *--p = c;
        return true;
    };
    if (decimals > 0) {
        for (uint32_t i = 0; i < decimals; ++i, value /= 10)
            if (!put(static_cast<char>('0' + value % 10))) return nullptr;
        if (!put(nls.decimalSeparator)) return nullptr;
    }
    unsigned count = 0;
    do {
        if (!put(static_cast<char>('0' + value % 10))) return nullptr;
        value /= 10;
        if (++count % 3 == 0 && value != 0 && !put(nls.thousandsSeparator)) return nullptr;
    } while (value != 0);
    memset(buffer, ' ', static_cast<size_t>(p - buffer));
    return p;
}

char *itoca(uint32_t value, char *buffer, int32_t size, uint32_t decimals)
{
    if (size < 2) return nullptr;
    return formatRight(value, buffer, static_cast<size_t>(size), decimals);
}

char *i64toca(vrUint64_t value, char *buffer, uint32_t size, uint32_t decimals)
{
    return formatRight((static_cast<uint64_t>(value.hi) << 32) | value.lo, buffer, size, decimals);
}

char *itoca64(vrUint64_t value, char *buffer, uint32_t size)
{
    if (buffer == nullptr) return nullptr;
    char digits[24];
    if (I64toCh(value, digits, 10) == nullptr) return nullptr;
    size_t count = strlen(digits);
    size_t length = count + (count - 1) / 3;
    if (length + 1 > size) return nullptr;
    char *p = buffer;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) *p++ = nls.thousandsSeparator;
        *p++ = digits[i];
    }
    *p = '\0';
    return buffer;
}

int clmMemCmpN(const void *a, uint32_t lengthA, const void *b, uint32_t lengthB)
{
    if (lengthA != lengthB) return 1;
    return memcmp(a, b, lengthA);
}

int GenDefaultArchDescription(char *buffer)
{
    // Archive descriptions hold 255 characters; the message layer may produce more, so it writes into a
    // buffer of its own size first.
    static constexpr size_t descriptionMax = 255;
    nfDate today;
    dateLocal(&today);
    char date[NL_MSG_MAX];
    dateFmt(&today, date, nullptr);
    char text[NL_MSG_MAX];
    text[0] = '\0';
    int rc = nlsprintf(text, NLMSG(11174), date);
    size_t length = strnlen(text, descriptionMax);
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return text[length] != '\0' ? static_cast<int>(length) : rc;
}

int install_sig_handler(int signal, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP;
    return sigaction(signal, &action, nullptr);
}

int clmAnyWildCards(const char *name, int32_t length)
{
    if (name == nullptr) return 0;
    for (int32_t i = 0; i < length;) {
        if (name[i] == '*' || name[i] == '?') return 1;
        int step = nls.CharSize(name + i);
        i += step > 0 ? step : 1;
    }
    return 0;
}

static constexpr std::array<uint32_t, 256> makeChecksumTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t n = i;
        for (int bit = 0; bit < 8; ++bit) n = (n & 1) ? (n >> 1) ^ 0xEDB88320u : n >> 1;
        table[i] = n;
    }
    return table;
}

constinit const std::array<uint32_t, 256> checksum_table = makeChecksumTable();

int CheckSumBuff(const uint8_t *buffer, uint32_t length, uint32_t *checksumOut)
{
    uint32_t crc = 0;
    for (uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ checksum_table[(crc ^ buffer[i]) & 0xFF];
    *checksumOut = crc;
    return 0;
}

FILE *clmOpenRegularFile(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *stream = fdopen(fd, "r");
    if (!stream) close(fd);
    return stream;
}
