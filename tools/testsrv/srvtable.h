// The test server's table of verbs: for every verb type its name, the way it travels, its layout (fixed length,
// the {offset, length} pairs with the bounds of their fields, the value rules of its fixed part), its further
// checks, its fields in the verb log, the function that serves it and the session states it may arrive in.
// checkLayout and describe (srvverb.cpp) and the session's dispatch (srvsess.cpp) read only this table. A new
// verb is one row here and its handler in the module that serves it.
#pragma once
#include "tools/testsrv/srvobj.h"
#include "tools/testsrv/srvverb.h"
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tsrv {

class Session;

// The states of a session: waiting for Identify, for SignOn, for the enhanced sign-on, for the client's session
// key and nonce, for its answer to the server's nonce, after a refused sign-on, signed on, in a transaction.
enum class State : uint8_t { Identify, SignOn, SignOnEnhanced, AuthKey, AuthProof, Refused, SignedOn, InTxn };

// The states a verb may arrive in, one bit each.
enum : uint16_t {
    inIdentify = 1 << 0,
    inSignOn = 1 << 1,
    inSignOnEnhanced = 1 << 2,
    inAuthKey = 1 << 3,
    inAuthProof = 1 << 4,
    inRefused = 1 << 5,
    inSignedOn = 1 << 6,
    inTxn = 1 << 7,
};
constexpr uint16_t stateBit(State s) { return static_cast<uint16_t>(1u << static_cast<unsigned>(s)); }

// Which way a verb travels.
enum : uint8_t { toServer = 1, fromServer = 2 };

// How the pairs of a verb are checked.
enum class Fields : uint8_t {
    None,    // no layout: the verb is only named
    Strict,  // present fields follow one another in area order, without gaps, and fill the variable area; a verb
             // without fields is exactly its fixed part
    Lenient, // present fields lie inside the variable area (an update builder writes fields by presence, not by
             // the action bits, so the area may hold more than the bits name; the server's answers)
    Data,    // no pairs: everything after the header is object data
    Own,     // the row's check function reads the whole verb
};

// A variable field: its {offset, length} pair (4-byte header form), the bounds of its length, and when it is
// there: always (0), with an update-action bit, or only when the next field does not start at offset 0.
struct FieldRule {
    uint16_t pair;
    uint16_t minLen;
    uint16_t maxLen;
    uint16_t bit;
    const char *name;
};
constexpr uint16_t kWhenFollowed = 0xFFFF;

// A rule of a verb's fixed part: a 32-bit id that is never 0, a byte of one of up to three values (repeated when
// fewer), or a 7-byte date.
struct ValueRule {
    enum Kind : uint8_t { End, NonZero, OneOf, Date } kind;
    uint16_t at;
    const char *what;
    uint8_t a, b, c;
};

constexpr size_t kMaxFields = 5, kMaxValues = 6;

struct Layout {
    uint16_t fixedLen = 0; // header included
    Fields fields = Fields::None;
    FieldRule rule[kMaxFields] = {};
    uint8_t order[kMaxFields] = {}; // the fields' order in the variable area by rule index; all 0: pair order
    uint16_t actionAt = 0;          // offset of the 16-bit update action, 0 for none
    uint16_t actionAll = 0;         // the action bits the verb may carry
    ValueRule values[kMaxValues] = {};

    constexpr unsigned count() const
    {
        unsigned n = 0;
        while (n < kMaxFields && rule[n].name) ++n;
        return n;
    }
};

// Further checks of a verb that passed its layout, or for Fields::Own its whole reading: empty when sound, else
// the reason.
using CheckFn = std::string (*)(const Verb &verb, Parsed &parsed);
// The verb-log fields of a verb whose layout was read into parsed.
using DescribeFn = std::string (*)(const Verb &verb, const Parsed &parsed, uint8_t codePage);
// A verb the session serves itself (sign-on, transactions, passwords, administrative commands).
using SessionFn = void (Session::*)(const Verb &verb, const Parsed &parsed);
// A verb of a signed-on node's objects, served by its module.
using NodeFn = ObjResult (*)(ObjectSession &session, const Verb &verb, const Parsed &parsed);

// Who serves a verb: at most one of the two is set; neither for a verb the server does not serve.
struct Handler {
    SessionFn session = nullptr;
    NodeFn node = nullptr;
};

// In an open-registration session (which has proven no password): refused, allowed, or the only place for it.
enum class Registration : uint8_t { Refused, Allowed, Only };

struct VerbRow {
    uint32_t type = 0;
    const char *name = nullptr;
    uint8_t travels = 0; // toServer, fromServer or both
    Layout layout = {};
    CheckFn check = nullptr;
    DescribeFn describe = nullptr;
    Handler serve = {};
    uint16_t states = 0;
    // Why the verb is refused in a signed-on session whose state it does not fit; null: "no transaction is open"
    // or "inside a transaction".
    const char *refusal = nullptr;
    // Why it is refused when its transaction already holds work; null: it may share its transaction.
    const char *alone = nullptr;
    Registration registration = Registration::Refused;
};

// Every row, in rising order of type.
std::span<const VerbRow> verbRows();
// The row of a verb type, or null for a type without one.
const VerbRow *verbRow(uint32_t type);
// Offset of the first {offset, length} pair of a verb the server sends, 0 when it has none.
size_t firstPairOf(uint32_t type);

} // namespace tsrv
