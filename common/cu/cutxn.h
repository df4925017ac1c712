// Transaction verbs: BeginTxn and BeginTxnEnhanced open a server transaction, EndTxn closes it with the
// client's vote and reads the server's, Confirm asks the server to confirm during a transfer, and the answer
// verbs reply to what the server sends while it streams objects. Votes: 1 commit, 2 abort.
#pragma once
#include <cstdint>

struct Sess_o;

enum : uint8_t { TXN_VOTE_COMMIT = 1, TXN_VOTE_ABORT = 2 };

// Senders return the send's result; none of them flushes (the next receive or an explicit flush does).
int cuBeginTxn(Sess_o *sess);
int cuBeginTxnEnhanced(Sess_o *sess, uint32_t first, uint32_t second);
// Sends EndTxn with *vote and *reason, reads the server's EndTxn and returns its vote and reason through the
// same bytes -> 0 (whatever the server voted), 136 for another verb (the bytes keep the caller's values).
int cuEndTxn(Sess_o *sess, uint8_t *vote, uint8_t *reason);
// Reads the server's EndTxn only.
int cuGetEndTxn(Sess_o *sess, uint8_t *vote, uint8_t *reason);
// Sends Confirm and reads the answer -> 0 for Yes, 157 for No, 136 for another verb.
int cuConfirm(Sess_o *sess);
int cuConfirmResp(Sess_o *sess, uint8_t vote);
int cuConfirmRespNum(Sess_o *sess, uint8_t vote, uint16_t count);
int cuMediaMountResp(Sess_o *sess, uint8_t answer);
int cuEndTxnResp(Sess_o *sess, uint8_t vote, uint8_t reason);
