// Access-rule verbs: define a rule that lets another node and user read this node's backup or archive copies
// (AuthDef), delete a rule by number (AuthDel), each in a server transaction of its own, and list the rules
// (AuthQry) with the reader of one AuthQryResp record.
#pragma once
#include <cstdint>
#include <span>

struct Sess_o;
struct fileSpec_t;

// The longest grantee node or owner name, in bytes, that the server takes in an access rule.
constexpr uint32_t CU_AUTH_NAME_MAX = 64;

// -> 0 when the server voted commit, its abort reason when it voted abort, the error of BeginTxn, of the send or
// of EndTxn, or 109 (nothing sent) for patterns that would not fit, a grantee name longer than CU_AUTH_NAME_MAX
// or an empty low-level name.
int cuAuthDef(Sess_o *sess, uint8_t accessKind, const char *node, const char *owner, fileSpec_t *pattern);
int cuAuthDel(Sess_o *sess, uint32_t ruleNumber);
// Opens a transaction and sends AuthQry; the transaction stays open for the reader. -> 0 or the error.
int cuAuthQry(Sess_o *sess);

// Reads one verb of the answer -> 0 for a rule, 121 at the end of the list, the server's abort reason, 136 for
// an unexpected or malformed verb or a name that its buffer cannot hold, or the receive's code. The node and
// owner come back with their wildcards restored; the pattern's file-space id, path and name are set in spec.
int cuGetAuthQryResp(Sess_o *sess, uint32_t *ruleNumber, uint8_t *accessKind, std::span<char> node,
                     std::span<char> owner, fileSpec_t *spec);

// The reader's work on one received record of length bytes -> 0, 102 when the names cannot be stored in spec,
// or 136 for another verb, a malformed record or a name that its buffer cannot hold (outputs then untouched).
int cuParseAuthQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, uint32_t *ruleNumber,
                       uint8_t *accessKind, std::span<char> node, std::span<char> owner, fileSpec_t *spec);

struct corrSTable_t;

// Checks an access-rule pattern before a rule is defined. "*" stands for every file space and asks the server
// nothing; any other pattern is parsed against the server's file spaces of the access node (table, reloaded)
// into *spec (the caller frees it; the programming interface supplies its own), and one query of the repository
// (accessKind 11 backup copies, any other archive copies) must list an object. -> 0 the rule may be defined,
// 1 no known file space, 2 no stored object matches, 3 the query failed, 4 the pattern cannot be parsed.
int buValidateAccess(Sess_o *sess, uint8_t accessKind, fileSpec_t **spec, corrSTable_t *table, const char *pattern);
