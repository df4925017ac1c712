// The node's password file as a session sees it: the password-file object in the session's memory pool (file
// name, mail program, file key, pending writes and mails) and the session-level calls over the file layer of
// pswdf.h. The sign-on reads the stored password through it and has new passwords stored and mailed.
#pragma once
#include <cstdint>
#include <sys/types.h>

struct Sess_o;

// Routine that obtains a password when the file gives none (the session's prompt operation).
typedef int (*pswdFGetVer_t)(Sess_o *sess);

// Lives in the session's pool, which the trusted agent may map at another address: the two texts are kept as
// references (offsets from the pool base, 0 none); the routine is filled by the process that uses it.
struct pswdFI_t {
    uint32_t fileNameRef; // full path; PS_PSWD_SUFFIX_ROOM more characters fit behind it
    uint32_t mailProgRef; // MAILPROG command, 0 when the option is empty
    unsigned char key[8]; // DES key of the file
    pswdFGetVer_t getVer; // prompt routine
    uint32_t fileUid;     // owner given to a written file when changeOwner is set
    uint32_t fileGid;
    uint32_t changeOwner;
    uint32_t needTA;       // only the trusted agent may read and write the file
    uint32_t writePending; // write the session's password at clean-up
    uint32_t mailPending;  // mail it as well
};

// Builds the object in pool from the options of the session (PASSWORDDIR, SERVERNAME, MAILPROG) and the
// program's rights -> the object, or null when the name cannot be formed or the pool is exhausted.
pswdFI_t *psSetUpPswdFI(Sess_o *sess, int pool);
pswdFI_t *pswdFIconstructor(Sess_o *sess, int pool, const char *fileName, const char *mailProgram,
                            const unsigned char key[8], uint32_t needTA, uint32_t changeOwner, uid_t fileUid,
                            gid_t fileGid);

// The agent flag, 0 for a null object.
uint32_t pswdFIgetneedTA(const pswdFI_t *object);
// Sets the prompt routine -> 0, or 109 for a null object.
int pswdFISetGetVer(pswdFI_t *object, pswdFGetVer_t routine);
// Set or clear the pending flags; a null object is ignored.
void pswdFIsetWritePswd(pswdFI_t *object);
void pswdFIsetMailPswd(pswdFI_t *object);
void pswdFIresetMailPswd(pswdFI_t *object);

// The session's object (null without one); *nameOut receives the file name's address, null when none.
pswdFI_t *pswdFGetPswdFileName(Sess_o *sess, char **nameOut);
// Completes a file name that ends in "/" with the hashed name of the server the session signs on to.
void pswdFAddserverName(Sess_o *sess);

// The session's password source: 0 at once when the session holds a password; else the file is read and,
// when it gives none and this process may handle the node's password, the prompt routine asks for one, which
// is then stored at clean-up. -> 0, 168 (no file), 102, or the routine's code.
int pswdFGetPassword(Sess_o *sess);
// Writes the file when a write is pending (and mails the password when that is pending too), then clears a
// password that was read from the file out of the session -> the write's code (0 or -1), or 0.
int pswdFCleanUp(Sess_o *sess);

// The file into the session's password field -> 0; 168 when it cannot be opened; 102.
int psReadPswdFile(Sess_o *sess);
// The session's password into the file, creating a missing directory -> 0, or -1 after logging why.
int psWritePswdFile(Sess_o *sess);
// Mails the session's password through MAILPROG -> the mail child's process id, or -1.
pid_t psMailPswd(Sess_o *sess);
// -> unlink's result (-1 also when the session has no file).
int psDeletePasswordFile(Sess_o *sess);

// Gives the session the trusted agent's operations -> 0, or 109 for a null session.
int psPtrsInitTCA(Sess_o *sess);
