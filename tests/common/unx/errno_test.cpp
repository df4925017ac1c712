// errno translation: every named errno and its code, errno values without a code of their own, values
// beyond the table, and the trace line written when error tracing is on.
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct ErrnoCase {
    int errnoValue;
    int code;
};

constexpr ErrnoCase cases[] = {
    {0, 0},
    {EPERM, 106},
    {ENOENT, 104},
    {EIO, 164},
    {E2BIG, 102},
    {EAGAIN, 112},
    {ENOMEM, 102},
    {EACCES, 106},
    {EEXIST, 108},
    {ENODEV, 104},
    {ENOTDIR, 106},
    {EISDIR, 106},
    {ENFILE, 164},
    {EMFILE, 164},
    {ETXTBSY, 116},
    {EFBIG, 166},
    {ENOSPC, 111},
    {EROFS, 106},
    {EDEADLK, 106},
    {EDEADLOCK, 106},
    {EREMOTE, 163},
    {ENAMETOOLONG, 119},
    {ENOSYS, 180},
    {ELOOP, 118},
    {ENOTEMPTY, 164},
    {ETOOMANYREFS, 106},
    {ECONNREFUSED, 164},
    {EHOSTDOWN, 164},
    {EHOSTUNREACH, 164},
    {ESTALE, 171},
    // Known to the system but without a code of their own.
    {EBADF, 131},
    {EINTR, 131},
    {EINVAL, 131},
    {EPIPE, 131},
    {ETIMEDOUT, 131},
    // Beyond the table, also when negative (compared as unsigned).
    {151, 131},
    {152, 131},
    {200, 131},
    {-1, 131},
};

TEST(TransErrno, MapsEveryNamedErrno)
{
    for (const ErrnoCase &c : cases) EXPECT_EQ(TransErrno(c.errnoValue, "open"), c.code) << "errno " << c.errnoValue;
}

TEST(TransErrno, NullCallNameIsHarmless)
{
    EXPECT_EQ(TransErrno(ENOENT, nullptr), 104);
    EXPECT_EQ(TransErrno(EBADF, nullptr), 131);
}

// Captures trace output in a temporary file for the lifetime of the object.
class TraceCapture {
public:
    TraceCapture()
    {
        new_TraceObject();
        file_ = tmpfile();
        trSet(file_);
        trStartTracing();
    }
    ~TraceCapture()
    {
        memset(Trace, 0, sizeof Trace);
        trStopTracing();
        trSet(nullptr);
        fclose(file_);
        delete_TraceObject();
    }
    std::string text()
    {
        fflush(file_);
        rewind(file_);
        std::string out;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        return out;
    }

private:
    FILE *file_;
};

TEST(TransErrno, TracesEachTranslationWhenErrorTracingIsOn)
{
    TraceCapture capture;
    EXPECT_EQ(TransErrno(ENOENT, "open"), 104);
    EXPECT_EQ(capture.text(), "");

    Trace[TR_ERROR] = 1;
    EXPECT_EQ(TransErrno(ENOENT, "open"), 104);
    std::string expected = "TransErrno: Received error from open, errno = " + std::to_string(ENOENT) + ", rc = 104\n";
    EXPECT_NE(capture.text().find(expected), std::string::npos) << capture.text();
}

std::string logged;

int captureLog(const char *text)
{
    logged += text;
    return static_cast<int>(strlen(text));
}

TEST(TransErrno, WritesUnexpectedValuesToTheErrorLog)
{
    trServices_t services{};
    services.logText = captureLog;
    trSetServices(&services);
    const struct {
        int errnoValue;
        const char *call;
        std::string line; // empty: nothing logged
    } cases[] = {
        {ENOENT, "open", ""},
        {EBADF, "read", "TransErrno: Unexpected error from read, errno = " + std::to_string(EBADF) + "\n"},
        {200, "x", "TransErrno: Larger than errno in x, errno = 200\n"},
        {-3, "stat", "TransErrno: Larger than errno in stat, errno = -3\n"},
    };
    for (const auto &c : cases) {
        logged.clear();
        EXPECT_EQ(TransErrno(c.errnoValue, c.call), c.line.empty() ? 104 : 131);
        if (c.line.empty()) EXPECT_EQ(logged, "");
        else EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
    }
    trSetServices(nullptr);
}

} // namespace
