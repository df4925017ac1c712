// Return codes of the runtime layer: the codes every subsystem shares and those of the runtime's own modules
// (message repository, error log, compression, patterns, word scanner), one name each. Every layer above keeps
// its codes in one header of its own (options: common/opt/optrc.h, session: common/com/sessrc.h, file layer:
// common/fs/fsrc.h, engine: common/ba/barc.h), which a compile-time check holds against its own codes and those
// of the layers below: no two names may share a number unless the header lists the pair as a number the system's
// code list gives two meanings. A code is added as one row of its layer's list.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

// X(name, value): the runtime's codes.
#define VRK_RC_RUNTIME(X)                                                                                              \
    X(RC_OK, 0)                                                                                                        \
    X(RC_NOTHING_MATCHED, 2)                                                                                           \
    X(RC_ABORT_BY_USER, 101)                                                                                           \
    X(RC_NO_MEMORY, 102)                                                                                               \
    X(RC_NOT_FOUND, 104)                                                                                               \
    X(RC_ACCESS_DENIED, 106)                                                                                           \
    X(RC_INVALID_ARG, 109)                                                                                             \
    X(RC_MORE_DATA_END, 121) /* end of a list or stream */                                                             \
    X(RC_UNKNOWN_ATTRIB_HDR, 122)                                                                                      \
    X(RC_UNEXPECTED_ERRNO, 131)                                                                                        \
    /* a name from the server that would leave its directory ("", ".", ".." or a NUL in it, a path where one name  \
       belongs), or a directory on its way that is a link */   \
    X(RC_UNSAFE_NAME, 134)                                                                                             \
    X(RC_PROTOCOL, 136)     /* protocol or session-state error */                                                      \
    X(RC_AUTH_FAILURE, 137) /* authentication failure or cannot prompt */                                              \
    X(RC_CONTINUE, 140)                                                                                                \
    X(RC_OBJ_DISAPPEARED, 152)                                                                                         \
    X(RC_OBJ_CHANGED, 153)                                                                                             \
    X(RC_COMM_UNAVAILABLE, 156)                                                                                        \
    X(RC_INVALID_OPTION, 400)                                                                                          \
    /* errno translations of failed system calls: the object exists; disk full or a short write; try again; busy \
       (a text file being executed); a symbolic-link loop; a name too long; a remote object; an input or output  \
       error; an object larger than the file system allows; a stale file handle (also a status call that timed   \
       out); not supported */     \
    X(RC_EXISTS, 108)                                                                                                  \
    X(RC_DISK_FULL, 111)                                                                                               \
    X(RC_TRY_AGAIN, 112)                                                                                               \
    X(RC_BUSY, 116)                                                                                                    \
    X(RC_LINK_LOOP, 118)                                                                                               \
    X(RC_NAME_TOO_LONG, 119)                                                                                           \
    X(RC_REMOTE, 163)                                                                                                  \
    X(RC_IO_ERROR, 164)                                                                                                \
    X(RC_TOO_BIG, 166)                                                                                                 \
    X(RC_STALE, 171)                                                                                                   \
    X(RC_NOT_SUPPORTED, 180)                                                                                           \
    /* compression: the object is in no known state, the stream lacks its magic bytes or has an impossible width, \
       its widest code is wider than the expander takes */    \
    X(CM_RC_BAD_STATE, 114)                                                                                            \
    X(CM_RC_BAD_MAGIC, 129)                                                                                            \
    X(CM_RC_TOO_WIDE, 130)                                                                                             \
    /* pattern compiler: the compiled form or the text too long; ending inside a class, after an escape or range  \
       character or after "..."; a directory-crossing form not followed by or not following a delimiter; a       \
       double-byte character inside a class */    \
    X(MX_RC_TOO_LONG, 146)                                                                                             \
    X(MX_RC_INCOMPLETE, 147)                                                                                           \
    X(MX_RC_CROSS_NO_DELIM, 148)                                                                                       \
    X(MX_RC_CROSS_NOT_AFTER, 149)                                                                                      \
    X(MX_RC_DBCS_IN_CLASS, 176)                                                                                        \
    /* GetQuotedToken: a quote never closed, or a quote inside an unquoted word */                                     \
    X(RC_QUOTE_ERROR, 177)                                                                                             \
    /* nlinit: the repository cannot be opened, its control record cannot be read or does not begin with "V3R1",  \
       the default number format is outside 1 to 6 */    \
    X(NL_RC_OPEN, 610)                                                                                                 \
    X(NL_RC_HEADER, 611)                                                                                               \
    X(NL_RC_CONTROL, 612)                                                                                              \
    X(NL_RC_NUMBERFMT, 615)                                                                                            \
    /* LogMsg besides the count of characters written */                                                               \
    X(NL_RC_LOG_OPEN, 620)                                                                                             \
    X(NL_RC_LOG_WRITE, 621)                                                                                            \
    X(NL_RC_LOG_NONAME, 622)

#define VRK_RC_CONST(name, value) inline constexpr int name = value;
#define VRK_RC_ROW(name, value) {value, #name},
#define VRK_RC_PAIR(a, b) {#a, #b},

VRK_RC_RUNTIME(VRK_RC_CONST)

// One code of a layer's list, and a pair of names that the system's code list gives one number.
struct vrkRc_t {
    int value;
    std::string_view name;
};
struct vrkRcReuse_t {
    std::string_view a, b;
};

// True when no two codes share a number, except the pairs of reuse (in either order).
constexpr bool vrkRcUnique(std::span<const vrkRc_t> codes, std::span<const vrkRcReuse_t> reuse)
{
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (codes[i].value != codes[j].value) continue;
            bool allowed = false;
            for (const vrkRcReuse_t &r : reuse)
                allowed = allowed || (r.a == codes[i].name && r.b == codes[j].name) ||
                          (r.b == codes[i].name && r.a == codes[j].name);
            if (!allowed) return false;
        }
    return true;
}

inline constexpr vrkRc_t vrkRuntimeCodes[] = {VRK_RC_RUNTIME(VRK_RC_ROW)};
static_assert(vrkRcUnique(vrkRuntimeCodes, {}), "two return codes of the runtime share a number");
