// errno translation: the errno of a failed system call becomes the client's return code through one table
// built at compile time from the symbolic errno names, so it holds whatever numbers this platform uses.
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <array>
#include <cerrno>

namespace {

// errno values at or above this bound are reported as out of range.
constexpr int ERRNO_TABLE_SIZE = 152;

struct ErrnoCode {
    int errnoValue;
    int code;
};

constexpr ErrnoCode errnoCodes[] = {
    {0, RC_OK},
    {EPERM, RC_ACCESS_DENIED},
    {ENOENT, RC_NOT_FOUND},
    {EIO, RC_IO_ERROR},
    {E2BIG, RC_NO_MEMORY},
    {EAGAIN, RC_TRY_AGAIN},
    {ENOMEM, RC_NO_MEMORY},
    {EACCES, RC_ACCESS_DENIED},
    {EEXIST, RC_EXISTS},
    {ENODEV, RC_NOT_FOUND},
    {ENOTDIR, RC_ACCESS_DENIED},
    {EISDIR, RC_ACCESS_DENIED},
    {ENFILE, RC_IO_ERROR},
    {EMFILE, RC_IO_ERROR},
    {ETXTBSY, RC_BUSY},
    {EFBIG, RC_TOO_BIG},
    {ENOSPC, RC_DISK_FULL},
    {EROFS, RC_ACCESS_DENIED},
    {EDEADLK, RC_ACCESS_DENIED},
    {EDEADLOCK, RC_ACCESS_DENIED},
    {EREMOTE, RC_REMOTE},
    {ENAMETOOLONG, RC_NAME_TOO_LONG},
    {ENOSYS, RC_NOT_SUPPORTED},
    {ELOOP, RC_LINK_LOOP},
    {ENOTEMPTY, RC_IO_ERROR},
    {ETOOMANYREFS, RC_ACCESS_DENIED},
    {ECONNREFUSED, RC_IO_ERROR},
    {EHOSTDOWN, RC_IO_ERROR},
    {EHOSTUNREACH, RC_IO_ERROR},
    {ESTALE, RC_STALE},
};

constexpr std::array<int, ERRNO_TABLE_SIZE> buildTable()
{
    std::array<int, ERRNO_TABLE_SIZE> table{};
    table.fill(RC_UNEXPECTED_ERRNO);
    for (const ErrnoCode &e : errnoCodes) {
        // A name beyond the table, or two names sharing a number with different codes, stops the build.
        if (e.errnoValue < 0 || e.errnoValue >= ERRNO_TABLE_SIZE) throw "errno beyond the table";
        if (table[e.errnoValue] != RC_UNEXPECTED_ERRNO && table[e.errnoValue] != e.code)
            throw "errno aliases with different codes";
        table[e.errnoValue] = e.code;
    }
    return table;
}

constexpr std::array<int, ERRNO_TABLE_SIZE> errnoTable = buildTable();

} // namespace

int TransErrno(int errnoValue, const char *callName)
{
    if (!callName) callName = "";
    if (static_cast<unsigned>(errnoValue) >= static_cast<unsigned>(ERRNO_TABLE_SIZE)) {
        trLogPrintf(__FILE__, __LINE__, TR_FILEOPS, "TransErrno: Larger than errno in %s, errno = %d\n", callName,
                    errnoValue);
        return RC_UNEXPECTED_ERRNO;
    }
    int rc = errnoTable[errnoValue];
    if (rc == RC_UNEXPECTED_ERRNO)
        trLogPrintf(__FILE__, __LINE__, TR_FILEOPS, "TransErrno: Unexpected error from %s, errno = %d\n", callName,
                    errnoValue);
    if (Trace[TR_FILEOPS] || Trace[TR_ERROR])
        trPrintf(__FILE__, __LINE__, "TransErrno: Received error from %s, errno = %d, rc = %d\n", callName, errnoValue,
                 rc);
    return rc;
}
