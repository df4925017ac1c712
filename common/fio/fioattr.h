// Attributes of local objects: reading them from the file system into their record (attrib.h), the 77-byte
// big-endian platform attribute block that carries the platform part to and from the server, and the
// comparison that decides what a backup sends.
#pragma once
#include <sys/types.h>
#include <cstdint>
#include "common/fio/attrib.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"

struct fileSpec_t;
struct stat;

// fioCmpAttribs verdicts.
enum : int { ATTRIBS_EQUAL = 0, ATTRIBS_UPDATE = -1, ATTRIBS_BACKUP = 1 };

// fioAttrToNfdate selectors.
enum : int { ATTR_DATE_MTIME = 1, ATTR_DATE_MINUS_INF = 2, ATTR_DATE_ATIME = 3 };

int fioGetAttrib(fileSpec_t *spec, Attrib *attr, int follow);
// The same for the object of the given full name, with the mount entries of spec; spec is not changed.
int fioGetAttribOfName(const fileSpec_t *spec, const char *name, Attrib *attr, int follow);
// As fioGetAttribOfName for the entry leaf of the directory open at dirFd, name being its whole path (dirFd -1:
// by the path alone).
int fioGetAttribAt(const fileSpec_t *spec, int dirFd, const char *leaf, const char *name, Attrib *attr, int follow);
// As fioGetAttribOfName without following links, from an lstat record already read (error: the errno of that
// call, or 0).
int fioAttribOfLstat(const fileSpec_t *spec, const char *name, const struct stat *st, int error, Attrib *attr);
void CopyStatToAttrib(Attrib *attr, const struct stat *st, uint16_t kind);
uint16_t GetFileType(uint32_t mode);
int fioCmpAttribs(const Attrib *oldAttr, const Attrib *newAttr);
bool fioCmpRoot(const Attrib *oldAttr, const Attrib *newAttr, const nfDate *since);
bool fioCmpforNewer(const Attrib *a, const Attrib *b);
int fioAttrToNfdate(const Attrib *attr, nfDate *out, int which);
int fioResetAttrib(fileSpec_t *spec);
int fioGetACL_Attrib(fileSpec_t *spec, Attrib *attr);
int psGetACLAttrib(fileSpec_t *spec, Attrib *attr);

// Writes the 77-byte block -> 77.
int transCliAttribDep(uint8_t *block, const attribPlat_t *plat);
// Fills the platform part from a received block of blockLength bytes. header is the 20-byte generic header in
// front of it. -> 0, or 150 when a native block is too short to read (the record is then left as it was).
int transSrvAttribDep(const uint8_t *header, Attrib *attr, const uint8_t *block, uint32_t blockLength);
// Clears the platform part of a record written by a client of another platform -> 922.
int psCrossClientCnvtAttribs(attribPlat_t *plat, const uint8_t *block, uint32_t length, uint32_t sizeHigh,
                             uint32_t sizeLow, uint16_t kind, uint8_t headerVersion);

void setMntPntFlag();
int smIsFileResident(fileSpec_t *spec);
bool IsVirtual(const char *name);
int fioStartKey(char *out);

// Files of every size this platform's files can have are supported.
bool fioIsFilesizeSupported(const Attrib *attr);
bool IsSocketFile(const Attrib *attr);
