// The verb table of the test server (see srvtable.h), in rising order of type, with the checks and verb-log
// fields of each verb. Layouts are written from the byte layouts of the protocol, apart from the client's verb
// code; field names appear in the reasons a malformed verb is refused with.
#include "tools/testsrv/srvtable.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvobjlay.h"
#include "tools/testsrv/srvpol.h"
#include "tools/testsrv/srvrest.h"
#include "tools/testsrv/srvsched.h"
#include "tools/testsrv/srvsess.h"
#include <iterator>

namespace tsrv {

namespace {

// Longest texts and names of the object verbs.
constexpr uint16_t kHl = 1280, kLl = 512, kOwner = 64, kNode = 64, kDesc = 255, kAttr = 2048;
// These three bound the name, type and information fields of FSAdd and FSUpd, and kFsName also
// bounds the name pattern of FSQry. The figures limit the length a pair announces, so a name of
// exactly 1024 passes and one of 1025 does not.
constexpr uint16_t kFsName = 1024, kFsType = 64, kFsInfo = 512;
// A field of an answer the server builds: only its place in the verb is checked.
constexpr uint16_t kAny = 65535;

// Rule for a field the client fills in. The pair argument is the place of the field's four-byte
// pair in the fixed part, and a minimum of 1 makes the field mandatory: field(4, 1, 64, "node
// name") wants a pair at bytes 4 to 7 and a length from 1 to 64. The last argument ties the field
// to a bit of the verb's action word; at its default of 0 the field has no such condition.
constexpr FieldRule field(uint16_t pair, uint16_t minLen, uint16_t maxLen, const char *name, uint16_t bit = 0)
{
    // The bit is this function's last parameter but comes before the name in FieldRule, so the
    // initialiser's order differs from the argument order.
    return {pair, minLen, maxLen, bit, name};
}
// With a minimum of 0 and a maximum of kAny, whatever length the server put into its own answer
// passes, and a long name in an answer is no reason for a refusal.
constexpr FieldRule answer(uint16_t pair, const char *name) { return {pair, 0, kAny, 0, name}; }
// The three trailing zeros fill the slots that hold the permitted values of a OneOf rule; they
// mean nothing for this kind.
constexpr ValueRule nonZero(uint16_t at, const char *what) { return {ValueRule::NonZero, at, what, 0, 0, 0}; }
// There are three slots for permitted values. A field with just two choices repeats the last one,
// as oneOf(33, "query flag", 1, 2, 2) does, so that no stray third value such as 0 becomes
// acceptable.
constexpr ValueRule oneOf(uint16_t at, const char *what, uint8_t a, uint8_t b, uint8_t c)
{
    return {ValueRule::OneOf, at, what, a, b, c};
}
// Marks a date that starts at this place of the fixed part. A query row needs one such rule for
// each bound, which is why ArchQry lists four of them, seven bytes apart.
constexpr ValueRule date(uint16_t at, const char *what) { return {ValueRule::Date, at, what, 0, 0, 0}; }
// A handler holds two function pointers of which one is set: own fills the first, for a member
// function of the session, and node fills the second, for a free function. Swapping the places
// would not compile, as the two pointer types differ.
constexpr Handler own(SessionFn fn) { return {fn, nullptr}; }
// Counterpart of own for the verbs whose work is done by the free serve functions of the other
// headers.
constexpr Handler node(NodeFn fn) { return {nullptr, fn}; }

// States are bits, so one row can permit several. This pair suits verbs that may come whether or
// not a transaction is open, such as Ping and EventLog; SignOff adds inRefused to it.
constexpr uint16_t inSession = inSignedOn | inTxn;
// Shared by the query rows as their alone text. A row without such a text, such as BackIns or
// FSAdd, puts no such demand on its transaction.
constexpr const char *kQueryAlone = "a query must be the only verb of its transaction";
// Used by the retrieve verbs and also by RestoreQry and CancelRestore, which is why the wording
// speaks of "it" and not of a restore.
constexpr const char *kRestoreAlone = "it must be the only verb of its transaction";

// ---- Helpers of the verb-log fields

// A parsed field as text in the client's code page, as one log token.
std::string text(const Verb &v, const Field &f, uint8_t cp) { return token(textFrom(v, f, cp)); }
// The index follows the order of the rules in the verb's table row, not the order of the fields'
// data in the verb. Reordering the rules of a row therefore changes what the describe function of
// that row prints under each key.
std::string text(const Verb &v, const Parsed &p, size_t i, uint8_t cp) { return text(v, p.fields[i], cp); }
// Takes no code page, unlike text: object names and descriptions are logged through this one,
// owners and node names through text.
std::string raw(const Verb &v, const Parsed &p, size_t i) { return rawText(v, p.fields[i]); }
// The seven bytes from this offset on must lie inside the verb, so a caller passes an offset that
// the row's fixed length covers, such as 36 in BackQry with its 43 bytes.
std::string date7(const Verb &v, size_t at) { return dateText(v.at(at)); }

// The file space, object type and names that open the backup and archive change verbs.
std::string names(const Verb &v, const Parsed &p)
{
    // Works for every verb that has the file space at 4, the type at 8 and the two name pairs at 9
    // and 13. The temporary strings behind the c_str() calls live until the whole expression is
    // done, so the pointers hold while formatText reads them.
    return formatText("fs=%u type=%u hl=%s ll=%s", v.u32(4), v.u8(8), raw(v, p, fHl).c_str(), raw(v, p, fLl).c_str());
}

// A field that the update action at actionAt brings with bit: its text or its length.
std::string optional(const Verb &v, const Parsed &p, size_t actionAt, const char *key, size_t i, unsigned bit,
                     bool length, uint8_t cp)
{
    // With the bit clear the field is not part of the update, so it leaves no trace in the log
    // line, and an empty field that was sent stays distinguishable from one that was not.
    if (!(v.u16(actionAt) & bit)) return "";
    // The leading space lets callers join the results without separators. With length set the byte
    // count stands in for the content, so the attribute data of a client object shows as attr=97,
    // its 20-byte header and 77-byte block.
    return formatText(" %s=%s", key, length ? std::to_string(p.fields[i].length).c_str() : text(v, p, i, cp).c_str());
}

// The accepted types are 2 to 8 and 10; 9 falls in the gap and is refused like 0 or 11.
// checkSignOn splits the accepted ones further, at 6.
bool knownClientType(unsigned t) { return (t >= 2 && t <= 8) || t == 10; }

// Reads a date of seven bytes: a two-byte year, then one byte each for month, day, hour, minute
// and second. It checks each part against its own range and does not look at how many days the
// month has.
bool validWindow(const unsigned char d[7])
{
    // The year takes the first two bytes, so the month is found at index 2 and the second at index
    // 6. A year of 65535, the largest two bytes can hold, is outside the range, as is an all-zero
    // date.
    unsigned year = GetTwo(d);
    return year >= 1900 && year < 65535 && d[2] >= 1 && d[2] <= 12 && d[3] >= 1 && d[3] <= 31 && d[4] < 24 &&
           d[5] < 60 && d[6] < 60;
}

// ---- The sign-on dialogue and the session's own verbs

std::string checkSignOn(const Verb &v, Parsed &)
{
    // As in every check of this table, an empty result accepts the verb and any other text is the
    // reason for refusing it. Taken together the tests leave two shapes: mark g, form 1 and a type
    // of 6, 7, 8 or 10, or mark f, form 2 and a type from 2 to 5.
    unsigned mark = v.u8(4), ctype = v.u8(9), form = v.u8(10);
    // This and the next test must come before the comparison of mark and form, which looks at one
    // value of each and would let an unknown mark pass together with form 2.
    if (mark != 'f' && mark != 'g') return formatText("sign-on mark 0x%02X is neither f nor g", mark);
    if (form != 1 && form != 2) return formatText("sign-on form %u is neither 1 nor 2", form);
    // Both sides are truth values, so the test fails when just one of them holds: mark f with form
    // 1 gives false against true and is refused, mark f with form 2 gives false on both sides and
    // passes.
    if ((mark == 'g') != (form == 1)) return formatText("sign-on mark %c does not fit form %u", mark, form);
    // Has to precede the next test, which splits the types at 6 and would take type 9 or 200 for a
    // fitting partner of form 1.
    if (!knownClientType(ctype)) return formatText("unknown sign-on client type %u", ctype);
    // Type 7 with form 2 gives true against false and is refused; type 3 with form 2 passes.
    if ((ctype >= 6) != (form == 1)) return formatText("client type %u does not fit sign-on form %u", ctype, form);
    return "";
}

// Log fields of SignOn. The node name is field 1 and the platform field 0, after the rules of the
// row, though the line prints the node first.
std::string describeSignOn(const Verb &v, const Parsed &p, uint8_t cp)
{
    // Form 1 is logged as admin and anything else as node, which is enough once checkSignOn has
    // limited the form to 1 and 2. The map is the 16 bytes from 26 on, which end exactly at the
    // row's fixed length of 42.
    return formatText("form=%s ctype=%u node=%s owner=%s platform=%s lang=%s wildset=%u wild=%02X%02X map=%s",
                      v.u8(10) == 1 ? "admin" : "node", v.u8(9), text(v, p, 1, cp).c_str(), text(v, p, 2, cp).c_str(),
                      text(v, p, 0, cp).c_str(), text(v, p, 3, cp).c_str(), v.u8(19), v.u8(24), v.u8(25),
                      hexBytes(v.at(26), 16).c_str());
}

// The kind byte follows directly after the platform text's pair at 12 to 15. Neither this check
// nor the log line looks at the bytes from 17 up to the fixed length of 33.
std::string checkSignOnEnhanced(const Verb &v, Parsed &)
{
    if (v.u8(16) < 1 || v.u8(16) > 3) return formatText("client kind %u is not 1, 2 or 3", v.u8(16));
    return "";
}

// The level is four two-byte numbers at 4, 6, 8 and 10, printed with dots, so the words 5, 1, 0
// and 2 appear as level=5.1.0.2.
std::string describeSignOnEnhanced(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("level=%u.%u.%u.%u platform=%s kind=%u", v.u16(4), v.u16(6), v.u16(8), v.u16(10),
                      text(v, p, 0, cp).c_str(), v.u8(16));
}

// The fixed part is read without gaps: value and code page, the date at 6 to 12, two pairs at 13
// and 17, four level words from 21 and the 16-byte map from 29, which ends at the fixed length of
// 45.
std::string describeIdentifyResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("value=%u cp=%u date=%s server=%s stype=%s level=%u.%u.%u.%u map=%s", v.u8(4), v.u8(5),
                      date7(v, 6).c_str(), text(v, p, 0, cp).c_str(), text(v, p, 1, cp).c_str(), v.u16(21), v.u16(23),
                      v.u16(25), v.u16(27), hexBytes(v.at(29), 16).c_str());
}

// The event vector is binary and may be of any length, so the line gives its size only. Its pair
// occupies bytes 5 to 8, which puts the timeout at 9.
std::string describeSignOnEResp(const Verb &v, const Parsed &p, uint8_t)
{
    return formatText("result=%u events=%zu timeout=%u", v.u8(4), p.fields[0].length, v.u32(9));
}

// The reply text has the first pair, at 4 to 7, but is printed last, after the single bytes from 8
// on, so that the part of variable length closes the line.
std::string describeSignOnResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("result=%u reg=%u comp=%u set11=%u archdel=%u backdel=%u set15=%u auth=%u maxobj=%u reply=%s",
                      v.u8(8), v.u8(9), v.u8(10), v.u8(11), v.u8(12), v.u8(13), v.u8(14), v.u8(15), v.u16(16),
                      text(v, p, 0, cp).c_str());
}

// The date fills bytes 4 to 10, which leaves byte 11 as the last of the row's twelve.
std::string describeAuthResult(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("date=%s result=%u", date7(v, 4).c_str(), v.u8(11));
}

// Shared by EndTxn and EndTxnResp, which have the same six bytes. Only the vote is tested here;
// the reason at byte 5 may hold any value and simply appears in the log.
std::string checkVote(const Verb &v, Parsed &)
{
    if (v.u8(4) != 1 && v.u8(4) != 2) return formatText("vote %u is neither 1 nor 2", v.u8(4));
    return "";
}

// The counterpart of checkVote for the log, used by the same two rows. As EndTxn travels both
// ways, the line describes the client's vote as well as the server's answer.
std::string describeVoteReason(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("vote=%u reason=%u", v.u8(4), v.u8(5));
}

// The row of ConfirmResp has no check function, so the number printed is whatever byte the peer
// sent, not necessarily 1 or 2.
std::string describeConfirmResp(const Verb &v, const Parsed &, uint8_t) { return formatText("vote=%u", v.u8(4)); }

// Permits one value more than checkVote does: 3 is valid here and refused there, so the two checks
// cannot be merged.
std::string checkConfirmRespNum(const Verb &v, Parsed &)
{
    if (v.u8(4) < 1 || v.u8(4) > 3) return formatText("confirm vote %u is not 1, 2 or 3", v.u8(4));
    return "";
}

// The count is a two-byte number directly after the vote byte, at the odd offset 5, and ends the
// fixed part of 7 bytes.
std::string describeConfirmRespNum(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("vote=%u count=%u", v.u8(4), v.u16(5));
}

// The answer byte is logged as it came, since no check narrows it; the row hands the verb to the
// same handler as ConfirmResp.
std::string describeMediaMountResp(const Verb &v, const Parsed &, uint8_t) { return formatText("answer=%u", v.u8(4)); }

// Guards the second half of a verb of which the handler's sibling BeginTxn has nothing: both rows
// go to onBeginTxn, but this one brings 16 more bytes.
std::string checkBeginTxnEnhanced(const Verb &v, Parsed &)
{
    // Stops at the first byte that is not zero and names its place, which helps when comparing
    // with a trace. The bytes 12 to 19 reach exactly to the row's fixed length of 20; a longer
    // range would read past what that length covers.
    for (size_t i = 12; i < 20; ++i)
        if (v.u8(i) != 0) return formatText("BeginTxnEnhanced byte %zu is 0x%02X, not 0", i, v.u8(i));
    return "";
}

// Prints the two words before the bytes that checkBeginTxnEnhanced requires to be zero. No rule of
// the row restricts them.
std::string describeBeginTxnEnhanced(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("first=%u second=%u", v.u32(4), v.u32(8));
}

// Both fields are passwords. The verb parameter is left unnamed and just the lengths are printed,
// so the log line cannot carry either text. Keep it that way when adding to the line.
std::string describeVerUpd(const Verb &, const Parsed &p, uint8_t)
{
    return formatText("current=%zu new=%zu", p.fields[0].length, p.fields[1].length);
}

// Two flag bytes follow the pair of the command text. Values above 1 are refused, so whatever
// handles the verb can take each flag as a plain yes or no.
std::string checkAdmCmd(const Verb &v, Parsed &)
{
    if (v.u8(8) > 1 || v.u8(9) > 1)
        return formatText("commit flag %u or confirm flag %u is not 0 or 1", v.u8(8), v.u8(9));
    return "";
}

// Gives the length of the command and not its wording, in the manner of the password fields. The
// command text may be of any length that the row's kAny admits.
std::string describeAdmCmd(const Verb &v, const Parsed &p, uint8_t)
{
    return formatText("commit=%u confirm=%u textlen=%zu", v.u8(8), v.u8(9), p.fields[0].length);
}

// The row of AdmCmdResp has no layout and thus no parsed fields, so p must not be indexed here.
std::string describeAdmCmdResp(const Verb &v, const Parsed &, uint8_t)
{
    // Counts everything behind the verb's header, using the header length the verb itself recorded
    // instead of a fixed 4.
    return formatText("payload=%u", v.length - v.headerLen);
}

// The sign-on data is logged by size alone, in both directions, so the bytes exchanged while a
// password is proved do not end up in the log.
std::string describeSignOnAuth(const Verb &, const Parsed &p, uint8_t)
{
    return formatText("data=%zu", p.fields[0].length);
}

// The two words close the fixed part of 20 bytes, behind the pairs of the name and the password at
// 4 and 8. Both values are printed even when just one is wrong.
std::string checkSignOnAsAdmin(const Verb &v, Parsed &)
{
    if (v.u32(12) != 0 || v.u32(16) != 0)
        return formatText("SignOnAsAdmin words at 12 and 16 are 0x%08X and 0x%08X, not 0", v.u32(12), v.u32(16));
    return "";
}

// The name is shown as text and the password by its length; 0 is a valid length here, as the row's
// minimum for the password is 0.
std::string describeSignOnAsAdmin(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("admin=%s password=%zu", text(v, p, 0, cp).c_str(), p.fields[1].length);
}

// The value is a two-byte number at 4, and the two single bytes after it complete the eight bytes
// of the verb.
std::string describeSignOnAsAdminResp(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("value=%u auth=%u result=%u", v.u16(4), v.u8(6), v.u8(7));
}

// The contact is printed, the password again by length only. This is the one place where a new
// account's contact text appears in the verb's log line.
std::string describeOpenReg(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("password=%zu contact=%s", p.fields[0].length, text(v, p, 1, cp).c_str());
}

// ---- Policy, options and events

std::string describePSQry(const Verb &v, const Parsed &p, uint8_t cp)
{
    // An empty node field is permitted by the row's minimum of 0, so the key can be followed by
    // the token of an empty text.
    return formatText("node=%s", text(v, p, 0, cp).c_str());
}

// For answers that carry one block of binary data described by a pair, PSQryResp and OptQryResp.
// Do not use it for verbs without field rules, where fields[0] would not describe anything;
// describeObjectData serves those.
std::string describeData(const Verb &, const Parsed &p, uint8_t) { return formatText("data=%zu", p.fields[0].length); }

std::string checkEventLog(const Verb &v, Parsed &)
{
    // The text must be in this code page because describeEventLog decodes it with that page and
    // ignores the session's own.
    if (v.u8(9) != kCodePageAscii) return formatText("event text in code page %u, not 21", v.u8(9));
    // The twelve bytes after the two pairs must be zero; they run up to the fixed length of 30.
    for (size_t i = 18; i < 30; ++i)
        if (v.u8(i) != 0) return formatText("EventLog byte %zu is 0x%02X, not 0", i, v.u8(i));
    // The row limits the insert items and the message text to 3000 bytes each, but this test
    // limits everything behind the fixed part together. Items of 2000 bytes and a text of 1500
    // pass both rules and are refused here as 3500 bytes.
    if (v.length - v.pos(30) > 3000)
        return formatText("event of %zu bytes is longer than 3000", static_cast<size_t>(v.length - v.pos(30)));
    return "";
}

// Leaves the code page parameter unnamed on purpose: the page comes from the verb, where
// checkEventLog has already fixed it, and not from the session.
std::string describeEventLog(const Verb &v, const Parsed &p, uint8_t)
{
    return formatText("msg=%u sev=%u inserts=%u items=%zu text=%s", v.u16(4), v.u8(6), v.u16(7), p.fields[0].length,
                      text(v, p, 1, kCodePageAscii).c_str());
}

// ---- Object verbs and their answers

constexpr char kDelimiter = '/';
// The two lengths add up to 97, the size a client object's attribute field must have. The header
// length is also the least that checkAttributes accepts and the place where the platform block
// begins for checkEstimate.
constexpr uint16_t kAttrHeaderLen = 20, kPlatformAttrLen = 77;
// Compared with byte 5 of the attribute header, for the client's kind and the programming
// interface's alike.
constexpr unsigned kAttrVersion = 12;

// The boundary shift of object names: for files, directories and aggregates (types 1, 2 and 255) the delimiter
// that begins the low-level name travels as the last byte of the high-level name.
std::string checkShift(const Verb &v, const Parsed &p, size_t hl, size_t ll, const char *which)
{
    // The indexes hl and ll let one function test the old and the new names of a rename. The word
    // in which goes into the reason and is either empty or "new " with its trailing space.
    const Field &h = p.fields[hl], &l = p.fields[ll];
    // The length is tested first, since an empty name has no last byte to look at. An empty
    // high-level name is refused: an object at the top still needs "/" there. "/data/docs/" with
    // "plan" passes, "/data/docs" with "/plan" fails here.
    if (h.length == 0 || v.bytes[h.start + h.length - 1] != kDelimiter)
        return formatText("%s: the %shigh-level name does not end with the delimiter that the boundary shift moves "
                          "there",
                          verbName(v.type), which);
    // An empty low-level name is accepted, and testing its length first keeps the access inside
    // the field. The comparison uses the byte as sent, without any code page conversion.
    if (l.length > 0 && v.bytes[l.start] == kDelimiter)
        return formatText("%s: the %slow-level name begins with the delimiter, which the boundary shift moves to "
                          "the high-level name",
                          verbName(v.type), which);
    // Both names follow the shift, so joining them gives the full name with the delimiter
    // appearing once at the boundary.
    return "";
}

std::string checkShiftedNames(const Verb &v, const Parsed &p)
{
    // Other object types pass without a look at their names, so nothing that follows may assume
    // the shift for them.
    const unsigned type = v.u8(8);
    if (type != 1 && type != 2 && type != 255) return "";
    // BackRename is the one verb here with a second pair of names. They are tested after the old
    // ones and just when those were right, so the reason given is the first fault in the verb.
    std::string why = checkShift(v, p, fHl, fLl, "");
    if (why.empty() && v.type == vtBackRename) why = checkShift(v, p, fNewHl, fNewLl, "new ");
    return why;
}

// The attribute data of an insert or update: a 20-byte generic header, either the client's {6, 6, 20, 77,
// version 12, ...} before the 77-byte platform attribute block, or the programming interface's {5, 5, 20, n,
// version 12, ...} before the application's n bytes.
std::string checkAttributes(const Verb &v, const Field &f)
{
    // The name opens each reason, as insert and update verbs of both repositories share this
    // function.
    const char *name = verbName(v.type);
    const unsigned char *a = v.bytes.data() + f.start;
    // Must stay the first test: the ones below read bytes 0 to 5 of the header without asking
    // again, and the reason about the announced length subtracts the header length from f.length.
    if (f.length < kAttrHeaderLen)
        return formatText("%s: attribute data of %zu bytes is shorter than its %u-byte header", name, f.length,
                          kAttrHeaderLen);
    // Both bytes have to agree. A header that starts 6, 5 matches neither kind and is refused,
    // although checkEstimate later looks at the first byte alone.
    const bool client = a[0] == 6 && a[1] == 6, api = a[0] == 5 && a[1] == 5;
    if (!client && !api) return formatText("%s: attribute header of the unknown kind %u/%u", name, a[0], a[1]);
    // The header states its own length in byte 2. Requiring 20 keeps the fixed places used after
    // the header, such as the mode that checkEstimate reads, correct.
    if (a[2] != kAttrHeaderLen)
        return formatText("%s: attribute header length %u is not %u", name, a[2], kAttrHeaderLen);
    // The length of what follows the header is a two-byte number at bytes 3 and 4, which is why
    // the version is found at byte 5.
    const size_t rest = GetTwo(a + 3);
    // The two lengths must match exactly, neither short nor with bytes left over. A field of 97
    // bytes has to announce 77; a field of just 20 bytes passes this test if it announces 0.
    if (kAttrHeaderLen + rest != f.length)
        return formatText("%s: the attribute field holds %zu bytes after its header, not the %zu it announces", name,
                          f.length - kAttrHeaderLen, rest);
    // Applies to the client's kind alone; an application may bring any number of bytes, including
    // none. The test also ensures that the bytes of the mode exist when checkEstimate reads them.
    if (client && rest != kPlatformAttrLen)
        return formatText("%s: platform attribute block of %zu bytes instead of %u", name, rest, kPlatformAttrLen);
    // Comes last, so a header of the wrong shape is reported by its shape and not by whatever byte
    // happens to stand at 5.
    if (a[5] != kAttrVersion) return formatText("%s: attribute version %u is not %u", name, a[5], kAttrVersion);
    return "";
}

// A size estimate the server can keep: at most 2^63 - 1 bytes. The client's own objects (its platform
// attribute block, kind 6/6) follow its rule: a link or mount point (mode 0xA000) is estimated at its size, any
// other object at 0 or its stream's size plus 1 rounded up to whole KiB, with whole KiB of allowance on top. The
// programming interface's estimate is the application's and may be any size.
constexpr uint32_t kModeType = 0xF000, kModeLink = 0xA000, kPlatformModeAt = 5;
// The estimate is eight bytes at this offset, high word first. The attribute field must have
// passed checkAttributes before the call, because its bytes are read here without another length
// test.
std::string checkEstimate(const Verb &v, size_t at, const Field &attr)
{
    // The top bit of the high word is the sign bit of a signed 64-bit number, the kind in which
    // SQLite stores integers. A larger estimate would turn negative there.
    if (v.u32(at) & 0x80000000u)
        return formatText("%s: size estimate %s is beyond 2^63 - 1 bytes", verbName(v.type), u64Text(v, at).c_str());
    // The pointer is to the start of the 20-byte header, whose first byte tells the kind.
    const unsigned char *a = v.bytes.data() + attr.start;
    // Kind 5 returns before the mode is read, since its bytes after the header belong to the
    // application and may be too few to hold one.
    if (a[0] != 6) return "";
    // The mode lies at 20 + 5 = 25, counted from the start of the attribute field, and its four
    // bytes end well inside the 97 bytes that a client's field has.
    const uint32_t mode = GetFour(a + kAttrHeaderLen + kPlatformModeAt);
    // The low word is enough for the remainder, as the high word counts multiples of 2^32, which
    // 1024 divides. A file of 5000 bytes becomes 5001, rounded up to 5 KiB, so 5120 passes and a
    // bare 5000 is refused. A mode such as 0xA1FF, masked to 0xA000, skips the test.
    if ((mode & kModeType) != kModeLink && v.u32(at + 4) % 1024 != 0)
        return formatText("%s: size estimate %s of an object of mode 0%o is not a whole number of KiB",
                          verbName(v.type), u64Text(v, at).c_str(), static_cast<unsigned>(mode));
    return "";
}

// Also the model for checkArchIns: each step runs only if the one before found nothing, so the
// client learns the first fault alone.
std::string checkBackIns(const Verb &v, Parsed &p)
{
    // The order of the last two steps is a must: checkEstimate relies on the attribute data having
    // the shape that checkAttributes confirmed.
    std::string why = checkShiftedNames(v, p);
    if (why.empty()) why = checkAttributes(v, p.fields[fBackInsAttr]);
    // The estimate starts at 33, right behind the attribute pair at 29 to 32.
    if (why.empty()) why = checkEstimate(v, 33, p.fields[fBackInsAttr]);
    return why;
}

// The archive insert has a description pair at 29 that the backup insert lacks, so its later
// places lie four bytes further on: the estimate at 37 against 33 and the mount-wait byte at 46
// against 42.
std::string checkArchIns(const Verb &v, Parsed &p)
{
    // Archive objects obey the same boundary shift as backup objects, since names and type stand
    // at the same places in both inserts.
    std::string why = checkShiftedNames(v, p);
    if (why.empty()) why = checkAttributes(v, p.fields[fArchInsAttr]);
    if (why.empty()) why = checkEstimate(v, 37, p.fields[fArchInsAttr]);
    return why;
}

// An update may leave its attributes out, so they are examined only when the action word says they
// came.
std::string checkBackUpd(const Verb &v, Parsed &p)
{
    std::string why = checkShiftedNames(v, p);
    // Bit 2 of the action word at 21 is the same bit that the row gives to the attribute rule. If
    // one changes the other must follow, or an absent field would be refused as too short.
    if (why.empty() && (v.u16(21) & 2)) why = checkAttributes(v, p.fields[fBackUpdAttr]);
    return why;
}

// There is no name check as there is in checkBackUpd: an archive update finds its object by the
// eight-byte id at 4 and carries no names.
std::string checkArchUpd(const Verb &v, Parsed &p)
{
    // Without bit 2 there is nothing left to test and the verb passes, whatever the owner and
    // description bits say.
    return v.u16(12) & 2 ? checkAttributes(v, p.fields[fArchUpdAttr]) : "";
}

// Adapts checkShiftedNames to the signature of a row's check, for the backup verbs that need
// nothing beyond it: delete, rebind and rename.
std::string checkNames(const Verb &v, Parsed &p) { return checkShiftedNames(v, p); }

// Serves the verbs that carry raw object data, whose rows use Fields::Data and have no pairs. The
// amount is therefore taken from the verb's length and not from a parsed field.
std::string describeObjectData(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("bytes=%u", v.length - v.headerLen);
}

// The attribute data is logged by size and the estimate as one 64-bit number. The bytes at 33 and
// 42 are the same ones that checkBackIns and the row's mount-wait rule look at.
std::string describeBackIns(const Verb &v, const Parsed &p, uint8_t cp)
{
    return names(v, p) + formatText(" cg=%u mc=%u owner=%s attr=%zu est=%s wait=%u", v.u32(17), v.u32(21),
                                    text(v, p, fInsOwner, cp).c_str(), p.fields[fBackInsAttr].length,
                                    u64Text(v, 33).c_str(), v.u8(42));
}

// The action word is printed as a number as well, so a line with action=3 is expected to show both
// owner and attr, and action=2 only attr.
std::string describeBackUpd(const Verb &v, const Parsed &p, uint8_t cp)
{
    return names(v, p) + formatText(" cg=%u action=%u", v.u32(17), v.u16(21)) +
           optional(v, p, 21, "owner", fBackUpdOwner, 1, false, cp) +
           optional(v, p, 21, "attr", fBackUpdAttr, 2, true, cp);
}

// Nothing beyond the names and the word at 17 is carried; the fixed part ends there, at 21.
std::string describeBackDel(const Verb &v, const Parsed &p, uint8_t)
{
    return names(v, p) + formatText(" cg=%u", v.u32(17));
}

// One word longer than the delete: the word at 21 holds the value the object is to be bound to,
// and the row requires it to be other than zero.
std::string describeBackRebind(const Verb &v, const Parsed &p, uint8_t)
{
    return names(v, p) + formatText(" cg=%u mc=%u", v.u32(17), v.u32(21));
}

// Has no cg key, because bytes 17 to 24, where the other backup changes have numbers, hold the
// pairs of the new names here.
std::string describeBackRename(const Verb &v, const Parsed &p, uint8_t)
{
    return names(v, p) + formatText(" newhl=%s newll=%s", raw(v, p, fNewHl).c_str(), raw(v, p, fNewLl).c_str());
}

// The node name's pair comes first in the queries, so the file space stands at 8 and the type at
// 12, four bytes later than in the change verbs; names() cannot be used for them.
std::string describeBackQry(const Verb &v, const Parsed &p, uint8_t cp)
{
    // The sel key prints the word at 25 before the word at 21, so the order in the log is the
    // reverse of the order in the verb.
    return formatText("node=%s fs=%u type=%u hl=%s ll=%s owner=%s state=%u flag=%u pit=%s sel=%u,%u",
                      text(v, p, fQryNode, cp).c_str(), v.u32(8), v.u8(12), raw(v, p, fQryHl).c_str(),
                      raw(v, p, fQryLl).c_str(), text(v, p, fQryOwner, cp).c_str(), v.u8(33), v.u8(35),
                      date7(v, 36).c_str(), v.u32(25), v.u32(21));
}

// This query names no node and no pattern: a file space and a type are all it has, and its row
// defines no pairs, so p holds no field to print.
std::string describeBackActiveQry(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("fs=%u type=%u", v.u32(4), v.u8(8));
}

// The owner goes through the client's code page, the description is logged raw like the object
// names, and the attributes appear as a size.
std::string describeArchIns(const Verb &v, const Parsed &p, uint8_t cp)
{
    return names(v, p) + formatText(" cg=%u mc=%u owner=%s desc=%s attr=%zu est=%s wait=%u", v.u32(17), v.u32(21),
                                    text(v, p, fInsOwner, cp).c_str(), raw(v, p, fArchInsDesc).c_str(),
                                    p.fields[fArchInsAttr].length, u64Text(v, 37).c_str(), v.u8(46));
}

// The action bits are 1 for the owner, 2 for the attribute data and 4 for the description, as the
// rules of the row assign them.
std::string describeArchUpd(const Verb &v, const Parsed &p, uint8_t cp)
{
    // The id fills bytes 4 to 11, which puts the action word at 12.
    std::string s = formatText("id=%s action=%u", u64Text(v, 4).c_str(), v.u16(12)) +
                    optional(v, p, 12, "owner", fArchUpdOwner, 1, false, cp) +
                    optional(v, p, 12, "attr", fArchUpdAttr, 2, true, cp);
    // Written out instead of using optional, which can print a field as converted text or as a
    // length but not raw, the form in which descriptions are logged.
    if (v.u16(12) & 4) s += " desc=" + raw(v, p, fArchUpdDesc);
    return s;
}

// An archive delete consists of the id alone; no names come with it, so the log line of the insert
// is needed to tell which object it was.
std::string describeArchDel(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("id=%s", u64Text(v, 4).c_str());
}

// Shares the field indexes of the node, the two names and the owner with describeBackQry; their
// pairs stand at the same places in both queries.
std::string describeArchQry(const Verb &v, const Parsed &p, uint8_t cp)
{
    // Two ranges of dates follow the flag byte, each as a lower and an upper bound: 34 and 41,
    // then 48 and 55. The last ends at 61, and the description's pair follows at 62.
    return formatText("node=%s fs=%u type=%u hl=%s ll=%s owner=%s flag=%u ins=%s,%s exp=%s,%s desc=%s",
                      text(v, p, fQryNode, cp).c_str(), v.u32(8), v.u8(12), raw(v, p, fQryHl).c_str(),
                      raw(v, p, fQryLl).c_str(), text(v, p, fQryOwner, cp).c_str(), v.u8(33), date7(v, 34).c_str(),
                      date7(v, 41).c_str(), date7(v, 48).c_str(), date7(v, 55).c_str(),
                      raw(v, p, fArchQryDesc).c_str());
}

// The two dates are the bounds of one range, seven bytes apart at 16 and 23.
std::string describeArchDescQry(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("node=%s desc=%s owner=%s ins=%s,%s", text(v, p, fDescQryNode, cp).c_str(),
                      raw(v, p, fDescQryDesc).c_str(), text(v, p, fDescQryOwner, cp).c_str(), date7(v, 16).c_str(),
                      date7(v, 23).c_str());
}

// The two capacity figures are 64-bit numbers at 19 and 27 and end the fixed part of 35 bytes. The
// delimiter is shown in hex, so its line does not depend on the code page it came in.
std::string describeFSAdd(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("name=%s type=%s info=%zu delim=%02X word=%u occ=%s cap=%s", text(v, p, fFsName, cp).c_str(),
                      text(v, p, fFsType, cp).c_str(), p.fields[fFsInfo].length, v.u8(16), v.u16(17),
                      u64Text(v, 19).c_str(), u64Text(v, 27).c_str());
}

// Logs just what the update brings. The first three bits belong to the fields with pairs, the
// higher ones to values inside the fixed part.
std::string describeFSUpd(const Verb &v, const Parsed &p, uint8_t cp)
{
    // An action of 0x21 prints the name and occ; bits 0x08 and 0x10 have no key of their own and
    // show up only in the action number.
    unsigned a = v.u16(8);
    std::string s = formatText("fs=%u action=%u", v.u32(4), a) + optional(v, p, 8, "name", fFsName, 1, false, cp) +
                    optional(v, p, 8, "type", fFsType, 2, false, cp) + optional(v, p, 8, "info", fFsInfo, 4, true, cp);
    // The delimiter moved from 16 in FSAdd to 22 here, since the id and the action word come
    // before the three pairs in this verb.
    if (a & 0x80) s += formatText(" delim=%02X", v.u8(22));
    if (a & 0x20) s += " occ=" + u64Text(v, 23);
    if (a & 0x40) s += " cap=" + u64Text(v, 31);
    return s;
}

// The repo byte is limited by the row to 1, 10 and 11, so the log line shows which of the three
// the deletion asked for.
std::string describeFSDel(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("fs=%u repo=%u", v.u32(4), v.u8(8));
}

// When no node name was sent the first field is empty and the pattern is still field 1: indexes
// follow the rules and do not shift with absent fields.
std::string describeFSQry(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("node=%s pattern=%s", text(v, p, fFsQryNode, cp).c_str(), text(v, p, fFsQryPattern, cp).c_str());
}

// The file space is at 13, between the two name pairs at 5 and 9 and the pattern pairs at 17 and
// 21. Patterns are logged raw, as object names are.
std::string describeAuthDef(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("kind=%u node=%s owner=%s fs=%u hl=%s ll=%s", v.u8(4), text(v, p, fRuleNode, cp).c_str(),
                      text(v, p, fRuleOwner, cp).c_str(), v.u32(13), raw(v, p, fRuleHl).c_str(),
                      raw(v, p, fRuleLl).c_str());
}

// The rule number is the one that AuthQryResp reports at the same place, so the two lines can be
// matched.
std::string describeAuthDel(const Verb &v, const Parsed &, uint8_t) { return formatText("rule=%u", v.u32(4)); }

// One function for both forms of the answer. The field indexes are the same in both, as the rows
// list the same four rules and differ only in where the last pair stands.
std::string describeBackQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    // The enhanced form has 12 more bytes after the part they share: the state moves from 46 to
    // 58, the date from 47 to 59 and the attribute pair from 62 to 74. Everything up to the id at
    // 29 is read the same way.
    const bool e = v.type == vtBackQryRespEnhanced2;
    return formatText("fs=%u type=%u hl=%s ll=%s cg=%u mc=%u owner=%s id=%s state=%u ins=%s attr=%zu", v.u32(4),
                      v.u8(8), raw(v, p, 0).c_str(), raw(v, p, 1).c_str(), v.u32(17), v.u32(21),
                      text(v, p, 2, cp).c_str(), u64Text(v, 29).c_str(), v.u8(e ? 58 : 46),
                      date7(v, e ? 59 : 47).c_str(), p.fields[3].length);
}

// Put together by appending: an unchanged incremental's query logs one such line for every object.
std::string describeBackActiveQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    // A single string grows to the finished line, where formatText would need a temporary string
    // for each name and date.
    std::string line;
    // The 96 covers the keys, numbers and date. It is an estimate, not a limit: should the tokens
    // come out longer than the raw fields, the string simply grows once more.
    line.reserve(96 + p.fields[0].length + p.fields[1].length + p.fields[2].length);
    line += "hl=";
    appendToken(line, rawBytes(v, p.fields[0]));
    line += " ll=";
    appendToken(line, rawBytes(v, p.fields[1]));
    line += " cg=";
    // The words stand at 12 and 16 and not at 17 and 21 as in the other answers, because this one
    // repeats neither the file space nor the type that the query named.
    line += std::to_string(v.u32(12));
    line += " mc=";
    line += std::to_string(v.u32(16));
    line += " owner=";
    // The owner is the one field converted to the client's code page here, in line with the other
    // describe functions, so it still needs a temporary string.
    appendToken(line, textFrom(v, p.fields[2], cp));
    line += " ins=";
    appendDateText(line, v.at(24));
    line += " attr=";
    line += std::to_string(p.fields[3].length);
    return line;
}

// Works like describeBackQryResp, with the description as an extra field before the attribute
// data, which makes the latter field 4.
std::string describeArchQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    // Here too the enhanced form is 12 bytes longer, so the date is at 58 instead of 46. There is
    // no state byte to print.
    const bool e = v.type == vtArchQryRespEnhanced2;
    return formatText("fs=%u type=%u hl=%s ll=%s cg=%u mc=%u owner=%s id=%s ins=%s desc=%s attr=%zu", v.u32(4), v.u8(8),
                      raw(v, p, 0).c_str(), raw(v, p, 1).c_str(), v.u32(17), v.u32(21), text(v, p, 2, cp).c_str(),
                      u64Text(v, 29).c_str(), date7(v, e ? 58 : 46).c_str(), raw(v, p, 3).c_str(), p.fields[4].length);
}

// The file space at 12 separates the pair of the first name at 8 from that of the second at 16, so
// the fields are not numbered by distance but by their rules.
std::string describeArchDescQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("desc=%s first=%s fs=%u second=%s date=%s entry=%u", raw(v, p, 0).c_str(),
                      text(v, p, 1, cp).c_str(), v.u32(12), text(v, p, 2, cp).c_str(), date7(v, 20).c_str(), v.u8(27));
}

// The file space number at 8 lies between the pairs of the name and the type. The information
// field is given by its size, as in FSAdd.
std::string describeFSQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("name=%s fs=%u type=%s info=%zu delim=%02X", text(v, p, 0, cp).c_str(), v.u32(8),
                      text(v, p, 1, cp).c_str(), p.fields[2].length, v.u8(20));
}

// Everything is as in AuthDef but four bytes later, since the rule's number comes first.
std::string describeAuthQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("rule=%u kind=%u node=%s owner=%s fs=%u hl=%s ll=%s", v.u32(4), v.u8(8),
                      text(v, p, 0, cp).c_str(), text(v, p, 1, cp).c_str(), v.u32(17), raw(v, p, 2).c_str(),
                      raw(v, p, 3).c_str());
}

// ---- Schedule verbs and their answers

std::string checkQryPending(const Verb &v, Parsed &p)
{
    // Ties the mode word to the listener fields: a client that polls must bring none, one that
    // waits to be prompted must say where.
    const char *name = verbName(v.type);
    uint32_t mode = v.u32(8);
    if (mode > 1) return formatText("%s: mode word %u is neither 0 nor 1", name, mode);
    // The words at 12 and 16 are the pairs of the address and the port. Comparing all four bytes
    // refuses a pair with a zero length but an offset other than zero too, which a test of the
    // field lengths would let through.
    if (mode == 0 && (v.u32(12) != 0 || v.u32(16) != 0))
        return formatText("%s: a polling query carries listener fields", name);
    // An empty address is allowed in this mode; the port alone is mandatory.
    if (mode == 1 && p.fields[2].length == 0)
        return formatText("%s: a prompted query without the listener's port", name);
    return "";
}

// Used for both the start and the result of a scheduled operation, whose first 19 bytes are laid
// out alike.
std::string checkSchedEvent(const Verb &v, Parsed &)
{
    const char *name = verbName(v.type);
    // The flag and the result exist in CSResults only. CSStartOp ends at 19, so reading them there
    // would go beyond its fixed part.
    if (v.type == vtCSResults) {
        unsigned okFlag = v.u16(19);
        // The result is signed: the bytes FF FF FF FF mean -1 and count as a failure.
        int32_t result = static_cast<int32_t>(v.u32(21));
        // The flag must be exactly 1 for a result of 0 and exactly 0 for any other, so flag 1 with
        // result 4 is refused, and so is flag 2 with either.
        if (okFlag != (result == 0 ? 1u : 0u))
            return formatText("%s: success flag %u does not fit result %d", name, okFlag, result);
    }
    // The window start identifies which run of the schedule is meant. The reason shows it as hex,
    // since bytes that fail the range test cannot be relied on to read as a date.
    if (!validWindow(v.at(12)))
        return formatText("%s: window start %s is not a date", name, hexBytes(v.at(12), 7).c_str());
    return "";
}

// Address and port are printed in either mode. For a polling client they are empty, as
// checkQryPending makes sure.
std::string describeQryPending(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("node=%s mode=%u addr=%s port=%s", text(v, p, 0, cp).c_str(), v.u32(8), text(v, p, 1, cp).c_str(),
                      text(v, p, 2, cp).c_str());
}

// The node name is mandatory here, with a minimum length of 1, unlike in PSQry.
std::string describeQrySchedules(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("node=%s", text(v, p, 0, cp).c_str());
}

std::string describeSchedEvent(const Verb &v, const Parsed &p, uint8_t cp)
{
    // The schedule is field 1 and the node field 0. The rows give .order = {1, 0}, but that does
    // not renumber the fields, which stay in the order of the rules.
    std::string s = formatText("sched=%s node=%s window=%s", text(v, p, 1, cp).c_str(), text(v, p, 0, cp).c_str(),
                               date7(v, 12).c_str());
    // Must be guarded by the type for the same reason as in checkSchedEvent, as the shorter verb
    // has no such bytes.
    if (v.type == vtCSResults) s += formatText(" ok=%u result=%d", v.u16(19), static_cast<int32_t>(v.u32(21)));
    return s;
}

// A schedule's options as the log shows them: a password in them masked.
std::string options(const Verb &v, const Parsed &p, size_t i, uint8_t cp)
{
    // The text is decoded before it is masked, because the option names have to be readable for
    // that, and made a token last. Both schedule answers log their options through here; printing
    // them with text would show a password.
    return token(maskedOptions(textFrom(v, p.fields[i], cp)));
}

// The three numbers from 39 on are read as signed 16-bit values, so a word of 0xFFFF prints as -1
// and not as 65535.
std::string describeQryPendResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("sched=%s window=%s minutes=%u action=%u options=%s objects=%s retries=%d retryperiod=%d "
                      "queryperiod=%d mode=%u",
                      text(v, p, 0, cp).c_str(), date7(v, 12).c_str(), v.u32(19), v.u32(27),
                      options(v, p, 1, cp).c_str(), text(v, p, 2, cp).c_str(), static_cast<int16_t>(v.u16(39)),
                      static_cast<int16_t>(v.u16(41)), static_cast<int16_t>(v.u16(43)), v.u32(45));
}

// Has a description that CSQryPendResp lacks, so the options are field 2 and the objects field 3,
// one higher than there.
std::string describeQrySchedResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("sched=%s desc=%s minutes=%u action=%u options=%s objects=%s priority=%u first=%u,%u "
                      "second=%u,%u dow=%u date=%s",
                      text(v, p, 0, cp).c_str(), text(v, p, 1, cp).c_str(), v.u32(16), v.u32(20),
                      options(v, p, 2, cp).c_str(), text(v, p, 3, cp).c_str(), v.u16(32), v.u32(34), v.u32(38),
                      v.u32(42), v.u32(46), v.u32(50), date7(v, 54).c_str());
}

// The shortest of the server's own messages: a pair for the node name and nothing else, so plain
// joining does without formatText.
std::string describeCSPing(const Verb &v, const Parsed &p, uint8_t cp) { return "node=" + text(v, p, 0, cp); }

// ---- Restore verbs and their answers

std::string describeObjRtrv(const Verb &v, const Parsed &p, uint8_t)
{
    // Collects the requested ids into one list separated by commas; its length grows with the
    // request.
    std::string ids;
    const Field &f = p.fields[fRtrvIds];
    // Steps through eight bytes at a time without testing for a remainder, so the field's length
    // has to be a multiple of 8.
    for (size_t at = 0; at < f.length; at += 8) {
        const unsigned char *b = v.bytes.data() + f.start + at;
        // The high word is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined. A high word of 1 and a low word of 2 print as 4294967298. The comma is left
        // out before the first id.
        ids += (at ? "," : "") + std::to_string((uint64_t(GetFour(b)) << 32) | GetFour(b + 4));
    }
    // A dash stands for an empty list, so the key is never followed by nothing and the line still
    // splits into tokens.
    return formatText("repo=%u wait=%u ids=%s", v.u8(4), v.u8(5), ids.empty() ? "-" : ids.c_str());
}

std::string describeObjRtrvPartial(const Verb &v, const Parsed &p, uint8_t)
{
    // Each entry is 24 bytes, three 64-bit numbers joined by colons, such as 7:0:512, with commas
    // between the entries.
    std::string parts;
    const Field &f = p.fields[fRtrvIds];
    // The same conversion as in describeObjRtrv, kept as a local function because each entry needs
    // it three times.
    auto u64 = [](const unsigned char *b) { return std::to_string((uint64_t(GetFour(b)) << 32) | GetFour(b + 4)); };
    // The step of 24 needs a field length divisible by 24, since the last number of an entry is
    // read 16 bytes after its start.
    for (size_t at = 0; at < f.length; at += 24) {
        const unsigned char *b = v.bytes.data() + f.start + at;
        parts += (at ? "," : "") + u64(b) + ":" + u64(b + 8) + ":" + u64(b + 16);
    }
    return formatText("repo=%u wait=%u parts=%s", v.u8(4), v.u8(5), parts.empty() ? "-" : parts.c_str());
}

// The row has no field rules but its own check, so the index constants of this verb and not a rule
// order say which field is which.
std::string describeNoQueryRestore(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("node=%s fs=%u types=%u owner=%s pit=%s skip=%u prompt=%u restart=%u hl=%s ll=%s info=%zu",
                      text(v, p, fNqrNode, cp).c_str(), v.u32(8), v.u8(12), text(v, p, fNqrOwner, cp).c_str(),
                      date7(v, 17).c_str(), v.u8(25), v.u8(27), v.u8(33), raw(v, p, fNqrPath).c_str(),
                      raw(v, p, fNqrName).c_str(), p.fields[fNqrInfo].length);
}

// Both names are patterns of the query for restartable restores; the matching answers are logged
// by describeRestoreQryResp with the same two keys.
std::string describeRestoreQry(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("node=%s owner=%s", text(v, p, fRqNode, cp).c_str(), text(v, p, fRqOwner, cp).c_str());
}

// The id is a 32-bit number here, not one of the 64-bit object ids. It has the same width as the
// id in RestoreQryResp, and both verbs carry a start date.
std::string describeCancelRestore(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("id=%u started=%s", v.u32(4), date7(v, 8).c_str());
}

// The row gives no layout, so nothing in the table vouches for the eight bytes read at 4; the
// server builds this verb itself.
std::string describeBeginObjData(const Verb &v, const Parsed &, uint8_t) { return "id=" + u64Text(v, 4); }

// The status byte follows directly after the same id that BeginObjData printed, so both ends of an
// object can be paired in the log.
std::string describeEndObjData(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("id=%s status=%u", u64Text(v, 4).c_str(), v.u8(12));
}

// Again a verb without a layout that the server sends; its one byte after the header is all there
// is to show.
std::string describeEndNoQueryRestore(const Verb &v, const Parsed &, uint8_t)
{
    return formatText("result=%u", v.u8(4));
}

// The mc key is text here, from a field of its own, whereas in the insert and query lines the same
// key shows a number.
std::string describeBackInsNorm(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("fs=%u type=%u hl=%s ll=%s owner=%s mc=%s id=%s attr=%zu", v.u32(4), v.u8(8),
                      raw(v, p, 0).c_str(), raw(v, p, 1).c_str(), text(v, p, 2, cp).c_str(), text(v, p, 3, cp).c_str(),
                      u64Text(v, 46).c_str(), p.fields[4].length);
}

// The id is read from 53, behind the pair of the options information at 49 to 52, and printed
// first because a later CancelRestore refers to its restore by id and start.
std::string describeRestoreQryResp(const Verb &v, const Parsed &p, uint8_t cp)
{
    return formatText("id=%u node=%s owner=%s fs=%u types=%u started=%s done=%u info=%zu", v.u32(53),
                      text(v, p, 0, cp).c_str(), text(v, p, 1, cp).c_str(), v.u32(8), v.u8(12), date7(v, 17).c_str(),
                      v.u32(35), p.fields[2].length);
}

// ---- The table

constexpr VerbRow kVerbs[] = {
    {.type = vtAuthDel,
     .name = "AuthDel",
     .travels = toServer,
     .layout = {.fixedLen = 8, .fields = Fields::Strict},
     .describe = describeAuthDel,
     .serve = node(serveRuleChange),
     .states = inTxn},
    {.type = vtAuthQry,
     .name = "AuthQry",
     .travels = toServer,
     .layout = {.fixedLen = 4, .fields = Fields::Strict},
     .serve = node(serveAuthQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtData,
     .name = "Data",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 4, .fields = Fields::Data},
     .describe = describeObjectData,
     .serve = node(serveData),
     .states = inTxn},
    {.type = vtConfirm,
     .name = "Confirm",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 4, .fields = Fields::Strict},
     .serve = own(&Session::onConfirm),
     .states = inTxn},
    {.type = vtConfirmResp,
     .name = "ConfirmResp",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 5, .fields = Fields::Strict},
     .describe = describeConfirmResp,
     .serve = own(&Session::onUnasked),
     .states = inSession},
    {.type = vtArchQryResp,
     .name = "ArchQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 69,
                .fields = Fields::Lenient,
                .rule = {answer(9, "high-level name"), answer(13, "low-level name"), answer(25, "owner"),
                         answer(60, "description"), answer(65, "attribute data")}},
     .describe = describeArchQryResp},
    {.type = vtBackQryResp,
     .name = "BackQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 66,
                .fields = Fields::Lenient,
                .rule = {answer(9, "high-level name"), answer(13, "low-level name"), answer(25, "owner"),
                         answer(62, "attribute data")}},
     .describe = describeBackQryResp},
    {.type = vtArchDescQryResp,
     .name = "ArchDescQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 44,
                .fields = Fields::Lenient,
                .rule = {answer(4, "description"), answer(8, "first name"), answer(16, "second name")}},
     .describe = describeArchDescQryResp},
    {.type = vtAuthResult,
     .name = "AuthResult",
     .travels = fromServer,
     .layout = {.fixedLen = 12, .fields = Fields::Strict},
     .describe = describeAuthResult},
    {.type = vtBeginTxn,
     .name = "BeginTxn",
     .travels = toServer,
     .layout = {.fixedLen = 4, .fields = Fields::Strict},
     .serve = own(&Session::onBeginTxn),
     .states = inSignedOn,
     .refusal = "a transaction is already open",
     .registration = Registration::Allowed},
    {.type = vtEndTxn,
     .name = "EndTxn",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 6, .fields = Fields::Strict},
     .check = checkVote,
     .describe = describeVoteReason,
     .serve = own(&Session::onEndTxn),
     .states = inTxn,
     .registration = Registration::Allowed},
    {.type = vtSignOff,
     .name = "SignOff",
     .travels = toServer,
     .layout = {.fixedLen = 4, .fields = Fields::Strict},
     .serve = own(&Session::onSignOff),
     .states = inRefused | inSession,
     .registration = Registration::Allowed},
    {.type = vtSignOnAuth,
     .name = "SignOnAuth",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 8, .fields = Fields::Strict, .rule = {field(4, 0, 56, "data")}},
     .describe = describeSignOnAuth,
     .serve = own(&Session::onSignOnAuth),
     .states = inAuthKey | inAuthProof},
    {.type = vtPing,
     .name = "Ping",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 4, .fields = Fields::Strict},
     .serve = own(&Session::onPing),
     .states = inSession,
     .registration = Registration::Allowed},
    {.type = vtSignOn,
     .name = "SignOn",
     .travels = toServer,
     .layout = {.fixedLen = 42,
                .fields = Fields::Strict,
                .rule = {field(5, 0, 64, "platform name"), field(11, 1, 64, "node name"), field(15, 0, 64, "owner"),
                         field(20, 0, 64, "language")}},
     .check = checkSignOn,
     .describe = describeSignOn,
     .serve = own(&Session::onSignOn),
     .states = inSignOn},
    {.type = vtSignOnEnhanced,
     .name = "SignOnEnhanced",
     .travels = toServer,
     .layout = {.fixedLen = 33, .fields = Fields::Strict, .rule = {field(12, 0, 9, "platform text")}},
     .check = checkSignOnEnhanced,
     .describe = describeSignOnEnhanced,
     .serve = own(&Session::onSignOnEnhanced),
     .states = inSignOnEnhanced},
    {.type = vtSignOnResp,
     .name = "SignOnResp",
     .travels = fromServer,
     .layout = {.fixedLen = 18, .fields = Fields::Strict, .rule = {field(4, 0, 16, "reply text")}},
     .describe = describeSignOnResp},
    {.type = vtIdentify,
     .name = "Identify",
     .travels = toServer,
     .layout = {.fixedLen = 4, .fields = Fields::Strict},
     .serve = own(&Session::onIdentify),
     .states = inIdentify},
    {.type = vtIdentifyResp,
     .name = "IdentifyResp",
     .travels = fromServer,
     .layout = {.fixedLen = 45,
                .fields = Fields::Strict,
                .rule = {field(13, 0, 64, "server name"), field(17, 0, 32, "server type")}},
     .describe = describeIdentifyResp},
    {.type = vtSignOnEResp,
     .name = "SignOnEResp",
     .travels = fromServer,
     .layout = {.fixedLen = 29, .fields = Fields::Strict, .rule = {field(5, 0, kAny, "event vector")}},
     .describe = describeSignOnEResp},
    {.type = vtCSQryPending,
     .name = "CSQryPending",
     .travels = toServer,
     .layout = {.fixedLen = 20,
                .fields = Fields::Strict,
                .rule = {field(4, 1, 64, "node name"), field(12, 0, 64, "listener address"),
                         field(16, 0, 34, "listener port")}},
     .check = checkQryPending,
     .describe = describeQryPending,
     .serve = node(serveQryPending),
     .states = inSignedOn},
    {.type = vtCSQryPendResp,
     .name = "CSQryPendResp",
     .travels = fromServer,
     .layout = {.fixedLen = 49,
                .fields = Fields::Lenient,
                .rule = {answer(8, "schedule name"), answer(31, "options"), answer(35, "objects")}},
     .describe = describeQryPendResp},
    {.type = vtCSStartOp,
     .name = "CSStartOp",
     .travels = toServer,
     .layout = {.fixedLen = 19,
                .fields = Fields::Strict,
                .rule = {field(4, 1, 64, "node name"), field(8, 1, 30, "schedule name")},
                .order = {1, 0}},
     .check = checkSchedEvent,
     .describe = describeSchedEvent,
     .serve = node(serveSchedEvent),
     .states = inSignedOn},
    {.type = vtCSResults,
     .name = "CSResults",
     .travels = toServer,
     .layout = {.fixedLen = 25,
                .fields = Fields::Strict,
                .rule = {field(4, 1, 64, "node name"), field(8, 1, 30, "schedule name")},
                .order = {1, 0}},
     .check = checkSchedEvent,
     .describe = describeSchedEvent,
     .serve = node(serveSchedEvent),
     .states = inSignedOn},
    {.type = vtCSQrySchedules,
     .name = "CSQrySchedules",
     .travels = toServer,
     .layout = {.fixedLen = 8, .fields = Fields::Strict, .rule = {field(4, 1, 64, "node name")}},
     .describe = describeQrySchedules,
     .serve = node(serveQrySchedules),
     .states = inTxn,
     .refusal = "the schedule list is asked for outside a transaction"},
    {.type = vtCSQrySchedResp,
     .name = "CSQrySchedResp",
     .travels = fromServer,
     .layout = {.fixedLen = 61,
                .fields = Fields::Lenient,
                .rule = {answer(8, "schedule name"), answer(12, "description"), answer(24, "options"),
                         answer(28, "objects")}},
     .describe = describeQrySchedResp},
    {.type = vtCSPing,
     .name = "CSPing",
     .travels = fromServer,
     .layout = {.fixedLen = 8, .fields = Fields::Lenient, .rule = {answer(4, "node name")}},
     .describe = describeCSPing},
    {.type = vtSignOnAsAdmin,
     .name = "SignOnAsAdmin",
     .travels = toServer,
     .layout = {.fixedLen = 20,
                .fields = Fields::Strict,
                .rule = {field(4, 1, 64, "administrator name"), field(8, 0, 64, "password")}},
     .check = checkSignOnAsAdmin,
     .describe = describeSignOnAsAdmin,
     .serve = own(&Session::onSignOnAsAdmin),
     .states = inIdentify | inSignOn | inSignedOn},
    {.type = vtSignOnAsAdminResp,
     .name = "SignOnAsAdminResp",
     .travels = fromServer,
     .layout = {.fixedLen = 8, .fields = Fields::Strict},
     .describe = describeSignOnAsAdminResp},
    {.type = 48, .name = "MigrIns"},
    {.type = 49, .name = "MigrUpd"},
    {.type = 50, .name = "MigrRebind"},
    {.type = 51, .name = "MigrDel"},
    {.type = 52, .name = "MigrQryAll"},
    {.type = 53, .name = "MigrQryItem"},
    {.type = 54, .name = "MigrQryResp"},
    {.type = 55, .name = "MigrRtrv"},
    {.type = 56, .name = "MigrBeginData"},
    {.type = 57, .name = "MigrEndData"},
    {.type = vtArchDescQry,
     .name = "ArchDescQry",
     .travels = toServer,
     .layout = {.fixedLen = 46,
                .fields = Fields::Strict,
                .rule = {field(4, 0, kNode, "node name"), field(8, 0, kDesc, "description pattern"),
                         field(12, 0, kOwner, "owner pattern")},
                .values = {date(16, "insertion date lower bound"), date(23, "insertion date upper bound")}},
     .describe = describeArchDescQry,
     .serve = node(serveArchDescQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtArchQry,
     .name = "ArchQry",
     .travels = toServer,
     .layout = {.fixedLen = 67,
                .fields = Fields::Strict,
                .rule = {field(4, 0, kNode, "node name"), field(13, 0, kHl, "high-level pattern"),
                         field(17, 0, kLl, "low-level pattern"), field(29, 0, kOwner, "owner pattern"),
                         field(62, 0, kDesc, "description pattern")},
                .values = {nonZero(8, "file-space id"), oneOf(33, "query flag", 1, 2, 2),
                           date(34, "insertion date lower bound"), date(41, "insertion date upper bound"),
                           date(48, "second date lower bound"), date(55, "second date upper bound")}},
     .describe = describeArchQry,
     .serve = node(serveArchQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtBackQry,
     .name = "BackQry",
     .travels = toServer,
     .layout = {.fixedLen = 43,
                .fields = Fields::Strict,
                .rule = {field(4, 0, kNode, "node name"), field(13, 0, kHl, "high-level pattern"),
                         field(17, 0, kLl, "low-level pattern"), field(29, 0, kOwner, "owner pattern")},
                .values = {nonZero(8, "file-space id"), oneOf(35, "query flag", 1, 2, 2),
                           date(36, "point-in-time date")}},
     .describe = describeBackQry,
     .serve = node(serveBackQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtObjRtrv,
     .name = "ObjRtrv",
     .travels = toServer,
     .layout = {.fixedLen = 10, .fields = Fields::Own},
     .check = checkObjRtrv,
     .describe = describeObjRtrv,
     .serve = node(serveObjRtrv),
     .states = inTxn,
     .alone = kRestoreAlone},
    {.type = vtObjRtrvPartial,
     .name = "ObjRtrvPartial",
     .travels = toServer,
     .layout = {.fixedLen = 10, .fields = Fields::Own},
     .check = checkObjRtrvPartial,
     .describe = describeObjRtrvPartial,
     .serve = node(serveObjRtrvPartial),
     .states = inTxn,
     .alone = kRestoreAlone},
    {.type = vtBeginObjData, .name = "BeginObjData", .travels = fromServer, .describe = describeBeginObjData},
    {.type = vtEndObjData, .name = "EndObjData", .travels = fromServer, .describe = describeEndObjData},
    {.type = vtPartialObjData,
     .name = "PartialObjData",
     .travels = fromServer,
     .layout = {.fixedLen = 4, .fields = Fields::Data},
     .describe = describeObjectData},
    {.type = vtNoQueryRestore,
     .name = "NoQueryRestore",
     .travels = toServer,
     .layout = {.fixedLen = 58, .fields = Fields::Own},
     .check = checkNoQueryRestore,
     .describe = describeNoQueryRestore,
     .serve = node(serveNoQueryRestore),
     .states = inSignedOn,
     .refusal = "a no-query restore is not sent inside a transaction"},
    {.type = vtEndTxnResp,
     .name = "EndTxnResp",
     .travels = toServer,
     .layout = {.fixedLen = 6, .fields = Fields::Strict},
     .check = checkVote,
     .describe = describeVoteReason,
     .serve = own(&Session::onUnasked),
     .states = inSession},
    {.type = vtEndNoQueryRestore,
     .name = "EndNoQueryRestore",
     .travels = fromServer,
     .describe = describeEndNoQueryRestore},
    {.type = vtConfirmRespNum,
     .name = "ConfirmRespNum",
     .travels = toServer,
     .layout = {.fixedLen = 7, .fields = Fields::Strict},
     .check = checkConfirmRespNum,
     .describe = describeConfirmRespNum,
     .serve = own(&Session::onUnasked),
     .states = inSession},
    {.type = vtMediaMount, .name = "MediaMount", .travels = fromServer},
    {.type = vtMediaMountResp,
     .name = "MediaMountResp",
     .travels = toServer,
     .layout = {.fixedLen = 5, .fields = Fields::Strict},
     .describe = describeMediaMountResp,
     .serve = own(&Session::onUnasked),
     .states = inSession},
    {.type = vtBackQryRespEnhanced2,
     .name = "BackQryRespEnhanced2",
     .travels = fromServer,
     .layout = {.fixedLen = 94,
                .fields = Fields::Lenient,
                .rule = {answer(9, "high-level name"), answer(13, "low-level name"), answer(25, "owner"),
                         answer(74, "attribute data")}},
     .describe = describeBackQryResp},
    {.type = vtBackActiveQry,
     .name = "BackActiveQry",
     .travels = toServer,
     .layout = {.fixedLen = 9, .fields = Fields::Strict, .values = {nonZero(4, "file-space id")}},
     .describe = describeBackActiveQry,
     .serve = node(serveBackActiveQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtBackActiveQryResp,
     .name = "BackActiveQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 36,
                .fields = Fields::Lenient,
                .rule = {answer(4, "high-level name"), answer(8, "low-level name"), answer(20, "owner"),
                         answer(32, "attribute data")}},
     .describe = describeBackActiveQryResp},
    {.type = vtRestoreQry,
     .name = "VB_RestoreQry",
     .travels = toServer,
     .layout = {.fixedLen = 20, .fields = Fields::Own},
     .check = checkRestoreQry,
     .describe = describeRestoreQry,
     .serve = node(serveRestoreQry),
     .states = inTxn,
     .alone = kRestoreAlone},
    {.type = vtRestoreQryResp,
     .name = "VB_RestoreQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 65,
                .fields = Fields::Lenient,
                .rule = {answer(4, "node name"), answer(13, "owner"), answer(49, "options information")}},
     .describe = describeRestoreQryResp},
    {.type = vtCancelRestore,
     .name = "CancelRestore",
     .travels = toServer,
     .layout = {.fixedLen = 26, .fields = Fields::Own},
     .check = checkCancelRestore,
     .describe = describeCancelRestore,
     .serve = node(serveCancelRestore),
     .states = inTxn,
     .alone = kRestoreAlone},
    {.type = 112, .name = "XIArchive"},
    {.type = 113, .name = "XIBackup"},
    {.type = 114, .name = "XISpaceMg"},
    {.type = 115, .name = "XIAuth"},
    {.type = 116, .name = "XIFSImport"},
    {.type = 117, .name = "XIInsertResp"},
    {.type = 118, .name = "XIPrepExport"},
    {.type = 119, .name = "XIPrepExportResp"},
    {.type = 120, .name = "XIQryDefn"},
    {.type = 121, .name = "XIQryDefnResp"},
    {.type = 122, .name = "XIQryObject"},
    {.type = 123, .name = "XIQryObjectResp"},
    {.type = vtArchDel,
     .name = "ArchDel",
     .travels = toServer,
     .layout = {.fixedLen = 12, .fields = Fields::Strict},
     .describe = describeArchDel,
     .serve = node(serveArchDel),
     .states = inTxn},
    {.type = vtArchIns,
     .name = "ArchIns",
     .travels = toServer,
     .layout = {.fixedLen = 47,
                .fields = Fields::Strict,
                .rule = {field(9, 0, kHl, "high-level name"), field(13, 0, kLl, "low-level name"),
                         field(25, 0, kOwner, "owner"), field(29, 0, kDesc, "description"),
                         field(33, 0, kAttr, "attribute data")},
                .values = {nonZero(4, "file-space id"), nonZero(17, "copy group"), nonZero(21, "management class"),
                           oneOf(46, "mount-wait byte", 1, 2, 2)}},
     .check = checkArchIns,
     .describe = describeArchIns,
     .serve = node(serveInsert),
     .states = inTxn},
    {.type = vtArchUpd,
     .name = "ArchUpd",
     .travels = toServer,
     .layout = {.fixedLen = 26,
                .fields = Fields::Strict,
                .rule = {field(14, 0, kOwner, "owner", 1), field(18, 0, kAttr, "attribute data", 2),
                         field(22, 0, kDesc, "description", 4)},
                .actionAt = 12,
                .actionAll = 0x07},
     .check = checkArchUpd,
     .describe = describeArchUpd,
     .serve = node(serveArchUpd),
     .states = inTxn},
    {.type = 139, .name = "ArchMigr"},
    {.type = vtBackDel,
     .name = "BackDel",
     .travels = toServer,
     .layout = {.fixedLen = 21,
                .fields = Fields::Strict,
                .rule = {field(9, 0, kHl, "high-level name"), field(13, 0, kLl, "low-level name")},
                .values = {nonZero(4, "file-space id"), nonZero(17, "copy group")}},
     .check = checkNames,
     .describe = describeBackDel,
     .serve = node(serveBackChange),
     .states = inTxn},
    {.type = vtBackIns,
     .name = "BackIns",
     .travels = toServer,
     .layout = {.fixedLen = 43,
                .fields = Fields::Strict,
                .rule = {field(9, 0, kHl, "high-level name"), field(13, 0, kLl, "low-level name"),
                         field(25, 0, kOwner, "owner"), field(29, 0, kAttr, "attribute data")},
                .values = {nonZero(4, "file-space id"), nonZero(17, "copy group"), nonZero(21, "management class"),
                           oneOf(42, "mount-wait byte", 1, 2, 2)}},
     .check = checkBackIns,
     .describe = describeBackIns,
     .serve = node(serveInsert),
     .states = inTxn},
    {.type = 142, .name = "BackMigr"},
    {.type = vtBackInsNorm,
     .name = "BackInsNorm",
     .travels = fromServer,
     .layout = {.fixedLen = 66,
                .fields = Fields::Lenient,
                .rule = {answer(22, "high-level name"), answer(26, "low-level name"), answer(30, "owner"),
                         answer(34, "management class"), answer(42, "attribute data")}},
     .describe = describeBackInsNorm},
    {.type = vtBackRebind,
     .name = "BackRebind",
     .travels = toServer,
     .layout = {.fixedLen = 25,
                .fields = Fields::Strict,
                .rule = {field(9, 0, kHl, "high-level name"), field(13, 0, kLl, "low-level name")},
                .values = {nonZero(4, "file-space id"), nonZero(17, "copy group"), nonZero(21, "management class")}},
     .check = checkNames,
     .describe = describeBackRebind,
     .serve = node(serveBackChange),
     .states = inTxn},
    {.type = vtBackUpd,
     .name = "BackUpd",
     .travels = toServer,
     .layout = {.fixedLen = 31,
                .fields = Fields::Strict,
                .rule = {field(9, 0, kHl, "high-level name"), field(13, 0, kLl, "low-level name"),
                         field(23, 0, kOwner, "owner", 1), field(27, 0, kAttr, "attribute data", 2)},
                .actionAt = 21,
                .actionAll = 0x03,
                .values = {nonZero(4, "file-space id"), nonZero(17, "copy group")}},
     .check = checkBackUpd,
     .describe = describeBackUpd,
     .serve = node(serveBackUpd),
     .states = inTxn},
    {.type = 146, .name = "ArchInsNorm"},
    {.type = 147, .name = "MigrInsNorm"},
    {.type = 148, .name = "BackUpdAttr"},
    {.type = vtBackRename,
     .name = "BackRename",
     .travels = toServer,
     .layout = {.fixedLen = 25,
                .fields = Fields::Strict,
                .rule = {field(9, 0, kHl, "old high-level name"), field(13, 0, kLl, "old low-level name"),
                         field(17, 0, kHl, "new high-level name"), field(21, 0, kLl, "new low-level name")},
                .values = {nonZero(4, "file-space id")}},
     .check = checkNames,
     .describe = describeBackRename,
     .serve = node(serveBackChange),
     .states = inTxn},
    {.type = vtPSQry,
     .name = "PSQry",
     .travels = toServer,
     .layout = {.fixedLen = 8, .fields = Fields::Strict, .rule = {field(4, 0, 64, "node name")}},
     .describe = describePSQry,
     .serve = node(servePSQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtPSQryResp,
     .name = "PSQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 8, .fields = Fields::Strict, .rule = {field(4, 0, kAny, "policy set data")}},
     .describe = describeData},
    {.type = vtOptQry,
     .name = "OptQry",
     .travels = toServer,
     .layout = {.fixedLen = 16, .fields = Fields::Strict},
     .serve = node(serveOptQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtOptQryResp,
     .name = "OptQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 20, .fields = Fields::Strict, .rule = {field(4, 0, kAny, "option data")}},
     .describe = describeData},
    {.type = vtFSAdd,
     .name = "FSAdd",
     .travels = toServer,
     .layout = {.fixedLen = 35,
                .fields = Fields::Strict,
                .rule = {field(4, 1, kFsName, "file-space name"), field(8, 0, kFsType, "file-space type"),
                         field(12, 0, kFsInfo, "file-space information")}},
     .describe = describeFSAdd,
     .serve = node(serveFileSpaceChange),
     .states = inTxn},
    {.type = vtFSUpd,
     .name = "FSUpd",
     .travels = toServer,
     .layout = {.fixedLen = 39,
                .fields = Fields::Lenient,
                .rule = {field(10, 1, kFsName, "file-space name", 1), field(14, 0, kFsType, "file-space type", 2),
                         field(18, 0, kFsInfo, "file-space information", 4)},
                .actionAt = 8,
                .actionAll = 0xFF,
                .values = {nonZero(4, "file-space id")}},
     .describe = describeFSUpd,
     .serve = node(serveFileSpaceChange),
     .states = inTxn},
    {.type = vtFSDel,
     .name = "FSDel",
     .travels = toServer,
     .layout = {.fixedLen = 9,
                .fields = Fields::Strict,
                .values = {nonZero(4, "file-space id"), oneOf(8, "repository", 1, 10, 11)}},
     .describe = describeFSDel,
     .serve = node(serveFileSpaceChange),
     .states = inTxn},
    // The node pair of FSQry is written only with a node name; without one the pattern starts at offset 0.
    {.type = vtFSQry,
     .name = "FSQry",
     .travels = toServer,
     .layout = {.fixedLen = 12,
                .fields = Fields::Strict,
                .rule = {field(4, 0, kNode, "node name", kWhenFollowed),
                         field(8, 0, kFsName, "file-space name pattern")}},
     .describe = describeFSQry,
     .serve = node(serveFSQry),
     .states = inTxn,
     .alone = kQueryAlone},
    {.type = vtFSQryResp,
     .name = "FSQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 53,
                .fields = Fields::Lenient,
                .rule = {answer(4, "file-space name"), answer(12, "file-space type"),
                         answer(16, "file-space information")}},
     .describe = describeFSQryResp},
    {.type = vtAuthDef,
     .name = "AuthDef",
     .travels = toServer,
     .layout = {.fixedLen = 25,
                .fields = Fields::Strict,
                .rule = {field(5, 1, kNode, "grantee node"), field(9, 0, kOwner, "grantee owner"),
                         field(17, 0, kHl, "high-level pattern"), field(21, 0, kLl, "low-level pattern")},
                .values = {oneOf(4, "access kind", 10, 11, 11)}},
     .describe = describeAuthDef,
     .serve = node(serveRuleChange),
     .states = inTxn},
    {.type = vtAuthQryResp,
     .name = "AuthQryResp",
     .travels = fromServer,
     .layout = {.fixedLen = 29,
                .fields = Fields::Lenient,
                .rule = {answer(9, "node name"), answer(13, "owner"), answer(21, "high-level name"),
                         answer(25, "low-level name")}},
     .describe = describeAuthQryResp},
    {.type = vtArchQryRespEnhanced2,
     .name = "ArchQryRespEnhanced2",
     .travels = fromServer,
     .layout = {.fixedLen = 97,
                .fields = Fields::Lenient,
                .rule = {answer(9, "high-level name"), answer(13, "low-level name"), answer(25, "owner"),
                         answer(72, "description"), answer(77, "attribute data")}},
     .describe = describeArchQryResp},
    {.type = vtBeginTxnEnhanced,
     .name = "BeginTxnEnhanced",
     .travels = toServer,
     .layout = {.fixedLen = 20, .fields = Fields::Strict},
     .check = checkBeginTxnEnhanced,
     .describe = describeBeginTxnEnhanced,
     .serve = own(&Session::onBeginTxn),
     .states = inSignedOn,
     .refusal = "a transaction is already open"},
    {.type = vtVerUpd,
     .name = "VerUpd",
     .travels = toServer,
     .layout = {.fixedLen = 12,
                .fields = Fields::Strict,
                .rule = {field(4, 1, 64, "current password"), field(8, 1, 64, "new password")}},
     .describe = describeVerUpd,
     .serve = own(&Session::onVerUpd),
     .states = inTxn},
    {.type = vtOpenReg,
     .name = "OpenReg",
     .travels = toServer,
     .layout = {.fixedLen = 12,
                .fields = Fields::Strict,
                .rule = {field(4, 1, 64, "password"), field(8, 0, 255, "contact")}},
     .describe = describeOpenReg,
     .serve = own(&Session::onOpenReg),
     .states = inTxn,
     .registration = Registration::Only},
    {.type = vtEventLog,
     .name = "EventLog",
     .travels = toServer,
     .layout = {.fixedLen = 30,
                .fields = Fields::Strict,
                .rule = {field(10, 0, 3000, "insert items"), field(14, 0, 3000, "message text")}},
     .check = checkEventLog,
     .describe = describeEventLog,
     .serve = node(serveEventLog),
     .states = inSession},
    {.type = vtAdmCmd,
     .name = "AdmCmd",
     .travels = toServer,
     .layout = {.fixedLen = 10, .fields = Fields::Strict, .rule = {field(4, 0, kAny, "command text")}},
     .check = checkAdmCmd,
     .describe = describeAdmCmd,
     .serve = own(&Session::onAdmCmd),
     .states = inSignedOn},
    {.type = vtAdmCmdResp, .name = "AdmCmdResp", .travels = fromServer, .describe = describeAdmCmdResp},
    {.type = vtExtendedData,
     .name = "ExtendedData",
     .travels = toServer | fromServer,
     .layout = {.fixedLen = 4, .fields = Fields::Data},
     .describe = describeObjectData,
     .serve = node(serveData),
     .states = inTxn},
};

// verbRow searches by halving, which finds a row only in a sorted table. This is evaluated during
// compilation, so a row in the wrong place stops the build and not a session.
constexpr bool inTypeOrder()
{
    // Comparing each row with the one before is enough for the whole table. Equality counts as an
    // error too, as a search would find just one of two rows with the same type.
    for (size_t i = 1; i < std::size(kVerbs); ++i)
        if (kVerbs[i - 1].type >= kVerbs[i].type) return false;
    return true;
}
// A new row has to go to the place its number demands, not to the end of the table.
static_assert(inTypeOrder(), "verb table rows must be in rising type order, each type once");

// Every field rule lies in its fixed part, and a verb with value rules has a layout to apply them to.
constexpr bool rulesInsideFixedParts()
{
    // Rows that give only a type and a name take part as well; they have no rules and their first
    // value rule is the end mark, so they pass.
    for (const VerbRow &r : kVerbs) {
        // A pair takes four bytes. A pair at 62 in a fixed part of 66 just fits, as in
        // BackQryResp; at 63 it would reach past the end and the build would stop.
        for (unsigned i = 0; i < r.layout.count(); ++i)
            if (r.layout.rule[i].pair + 4u > r.layout.fixedLen) return false;
        // The first slot is enough to tell whether a row has value rules at all, since the list
        // begins there and ends at the first End.
        if (r.layout.fields == Fields::None && r.layout.values[0].kind != ValueRule::End) return false;
    }
    return true;
}
// Covers the places of the pairs, not the offsets used in the check and describe functions; those
// must be compared with the fixed length by hand when a row changes.
static_assert(rulesInsideFixedParts(), "a verb table row names a pair outside its fixed part or values without layout");

} // namespace

// The view refers to the constant table itself, which lasts as long as the program, so callers may
// keep it and the pointers into it.
std::span<const VerbRow> verbRows() { return kVerbs; }

// Returns null for a type without a row. A row that is found may hold nothing but a name, as type
// 48 does, so a caller must still look at the direction and the handler before it acts on the
// verb.
const VerbRow *verbRow(uint32_t type)
{
    // The range is half open: the first row whose type is not below the wanted one lies between lo
    // and hi, where hi may be one past the end.
    size_t lo = 0, hi = std::size(kVerbs);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        // On equality the upper end moves down to mid and keeps that row in the range, while lo
        // moves past rows that are too small. The range shrinks in either case, so the loop ends.
        if (kVerbs[mid].type < type) lo = mid + 1;
        else hi = mid;
    }
    // The size is tested first: for a type above the last row lo equals the size and there is no
    // row to read. For a number in a gap the row at lo has a larger type, and the result is null.
    return lo < std::size(kVerbs) && kVerbs[lo].type == type ? &kVerbs[lo] : nullptr;
}

// Gives the place of the first pair in a verb that the server sends, such as 9 for ArchQryResp and
// 22 for BackInsNorm.
size_t firstPairOf(uint32_t type)
{
    const VerbRow *row = verbRow(type);
    // The result is 0 for an unknown type, for a verb that only the client sends, such as SignOn,
    // and for one without pairs, such as Data. No row has a pair at 0, so the value cannot be
    // mistaken for a place. It takes the first rule as listed, so the earliest pair has to stay
    // first in the row.
    return row && (row->travels & fromServer) && row->layout.count() > 0 ? row->layout.rule[0].pair : 0;
}

} // namespace tsrv
