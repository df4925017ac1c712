// The constant option table, the keyword table with its minimum abbreviations, the LANGUAGE and COMMMETHOD
// vocabularies, and the keyword table object that indexes the keyword rows by option id.
#include "common/opt/optpriv.h"
#include "common/opt/opttable.h"
#include <cstring>
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optcb.h"
#include "common/opt/optobj.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"

namespace {

// Valid-mode letters of the option list.
constexpr uint8_t M_O = VALID_COMBINED, M_S = VALID_SYSTEM, M_U = VALID_USER, M_I = VALID_INCLEXCL,
                  M_F = VALID_DFSINCLEXCL;
// Masks are ORed so that one row can be valid in several sources at once; M_OSIF, for instance,
// covers the combined and system modes plus both include/exclude modes. M_NONE has no bit set, so
// masking it with any mode gives 0.
constexpr uint8_t M_OS = M_O | M_S, M_OU = M_O | M_U, M_OSU = M_O | M_S | M_U, M_OSIF = M_O | M_S | M_I | M_F,
                  M_ANY = VALID_ANY, M_NONE = 0;

// Client letters of the option list.
constexpr uint16_t C_ALL = CLIENT_ANY, B = CLI_B, G = CLI_G, g = CLI_g, S = CLI_S, M = CLI_M, P = CLI_P, D = CLI_D,
                   E = CLI_E;

// Builds one table row and fixes what all rows share: the environment is ENV_ANY, and the callback
// is optGeneralCallBack unless a row names its own. Exactly the rows with ruleFunction do so, and
// a new ruleFunction row needs one too. The meaning of p1 and p2 depends on the rule: ruleMinMax
// with 0 and 4 bounds a number, ruleStringLength with 1 and 64 bounds a length, and ruleToggle
// takes a pair of values such as 1 and 0.
constexpr optionTableEntry row(uint16_t id, uint32_t field, uint32_t type, uint32_t size, uint16_t clients,
                               uint8_t modes, uint32_t rule, uint32_t p1, uint32_t p2, uint32_t transform,
                               optCallBack_t cb = optGeneralCallBack)
{
    // The values are matched by position, so their order has to follow the declaration of
    // optionTableEntry. Neighbouring members of integer type would swap without a diagnostic if
    // either side were reordered alone.
    return optionTableEntry{id, field, type, size, ENV_ANY, clients, modes, rule, p1, p2, transform, cb};
}

} // namespace

// The row keeps a byte offset into clientOptions instead of a pointer, so a single constant table
// serves every options object; the address is formed by adding the offset to the object's own
// clientOptions.
#define FLD(name) static_cast<uint32_t>(offsetof(clientOptions, name))
// Expands to three arguments of row() at once, field, type and size, which is why text rows look
// shorter than the others. The member must be a char array: for a pointer, sizeof would give the
// pointer's size. The longest length allowed by the rule (p2) is a separate number in the row, so
// check it by hand when an array changes size.
#define TXT(name) FLD(name), charType, static_cast<uint32_t>(sizeof(clientOptions::name))
// Marks a row that has no member in clientOptions to store into. It is used by the command words,
// the closing row and the test and trace rows that go to optFlagCallBack. Such a field value must
// not be used as an offset.
#define NOFLD OPT_NO_FIELD

// Command-only keyword rows: never a statement (valid mode none; DETAIL any), single character, no field.
#define CMDROW(id, modes) row(id, NOFLD, charType, 0, B, modes, ruleNone, 0, 0, transformNone)

// One row per option id, closed by the OPT_END row. Several ids may share a field, so the
// statement applied later overwrites the earlier: SLOWINCREMENTAL and MEMORYEFFICIENTBACKUP both
// set slowIncr, QUIET and VERBOSE both set msgMode, and NODENAME, MACHINENAME and VIRTUALNODENAME
// all set machineName. With ruleIncludeExclude, p1 is 1 for include and 2 for exclude, while p2
// tells the variants apart: 1 plain or .FILE, 3 backup, 4 space management, 0 directory or file
// system. Toggles with the pair 1 and 2 need an integer field, since a boolean could not tell the
// two apart.
const optionTableEntry optionTable[] = {
    row(OPT_ADMINPROMPTNL, FLD(adminPromptNl), vrInt32Type, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_ALLOWWILDCARDCH, FLD(allowWildcardCh), vrInt32Type, 0, P, M_NONE, ruleToggle, 1, 2, transformNone),
    row(OPT_ARCHIVESERVER, TXT(archiveServerName), C_ALL, M_ANY, ruleStringLength, 1, 64, transformNone),
    row(OPT_AUTOMOUNT, FLD(automountList), vrInt32Type, 0, B | G | E, M_OS, ruleFunction, 0, 0, transformNone,
        optMountPointCallBack),
    row(OPT_BACKUPSERVER, TXT(backupServerName), C_ALL, M_ANY, ruleStringLength, 1, 64, transformNone),
    row(OPT_BOOKS, TXT(booksCmd), G | g | S | M, M_OSU, ruleQuotedStringLength, 0, 1279, transformNone),
    row(OPT_CHANGINGRETRIES, FLD(maxRetries), vrInt32Type, 0, B | G | S | E, M_OS, ruleMinMax, 0, 4, transformNone),
    row(OPT_CHECKTHRESHOLDS, FLD(checkThresholds), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 1, 9999, transformNone),
    row(OPT_CLIENTUSE, TXT(client_use), C_ALL, M_ANY, ruleStringLength, 1, 1023, transformNone),
    row(OPT_COMMMETHOD, FLD(commMethod), vrInt32Type, 0, C_ALL, M_OS, ruleCommMethod, 0, 0, transformNone),
    row(OPT_COMMRESTARTDURATION, FLD(commRestartDuration), vrUint16Type, 0, C_ALL, M_OS, ruleMinMax, 0, 9999,
        transformNone),
    row(OPT_COMMRESTARTINTERVAL, FLD(commRestartInterval), vrUint16Type, 0, C_ALL, M_OS, ruleMinMax, 0, 65535,
        transformNone),
    row(OPT_COMPRESSALWAYS, FLD(compressal), vrBoolType, 0, B | G | S | P | E, M_OU, ruleToggle, 1, 0, transformNone),
    row(OPT_COMPRESSION, FLD(compression), vrBoolType, 0, B | G | S | M | P | E, M_OS, ruleToggle, 1, 0, transformNone),
    row(OPT_CONFIRMBTWDATAVERB, FLD(confirmBtwDataVerb), vrUint16Type, 0, B | G | S | M | E, M_OS, ruleIsDigit, 0, 0,
        transformNone),
    row(OPT_CONFIRMFILESIZE, FLD(comfirmFileSize), vrInt32Type, 0, B | G | S | M | E, M_OS, ruleIsDigit, 0, 0,
        transformFileSize),
    row(OPT_CPICBUFFERSIZE, FLD(dCPICBufSize), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 1, 31, transformKilobyteToByte),
    row(OPT_CPICMODENAME, TXT(modeName), C_ALL, M_OS, ruleStringLength, 1, 8, transformNone),
    row(OPT_DATEFORMAT, FLD(date_format), vrInt32Type, 0, C_ALL, M_OU, ruleFormat, 0, 5, transformDateFormat),
    row(OPT_DEFAULTSERVER, TXT(defaultServerName), C_ALL, M_ANY, ruleStringLength, 1, 64, transformNone),
    row(OPT_DIRMC, FLD(dirMC.mcName), charPtrType, 0, B | G | S | P | E, M_OS, ruleNone, 0, 0, transformNone),
    row(OPT_DOMAIN, FLD(domainList), DomainEntryPtrType, 0, B | G | S | E, M_OSU, ruleFunction, 0, 0, transformNone,
        optDomainCallBack),
    row(OPT_DOTDIRCHECK, FLD(dotDirCheck), vrBoolType, 0, B | G | E, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_VRKCDEFAULTCOMMAND, TXT(vrkcDefaultCommand), B, M_ANY, ruleStringLength, 1, 20, transformNone),
    row(OPT_E2AOBJNAME, FLD(e2aObjName), vrInt32Type, 0, P, M_NONE, ruleToggle, 1, 2, transformNone),
    row(OPT_EDITOR, FLD(editor), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_ENDTXNWAIT, FLD(endTxnWait), vrInt32Type, 0, B | G | S | E, M_OU, ruleIsDigit, 0, 0, transformNone),
    row(OPT_ERRORLOGNAME, TXT(error_log), C_ALL, M_OS, ruleErrorLogName, 1, 1279, transformErrorLog),
    row(OPT_ERRORLOGRETENTION, FLD(errorLogRetDays), vrUint16Type, 0, C_ALL, M_OS, ruleFunction, 0, 9999, transformNone,
        optLogRetentionCallBack),
    row(OPT_ERRORPROG, TXT(errorprog), M, M_ANY, ruleAbsolutePath, 1, 127, transformNone),
    row(OPT_EVENTLOGGING, FLD(bEventLogging), vrBoolType, 0, B | E, M_OU, ruleToggle, 1, 0, transformNone),
    row(OPT_EXCLUDE, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | P | E, M_OSIF, ruleIncludeExclude, 2, 1,
        transformNone),
    row(OPT_EXCLUDE_BACKUP, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | P | E, M_OSIF, ruleIncludeExclude, 2, 3,
        transformNone),
    row(OPT_EXCLUDE_DIR, FLD(dirExList), OptDirExclPtrType, 0, B | G | S | M | E, M_OSIF, ruleIncludeExclude, 2, 0,
        transformNone),
    row(OPT_EXCLUDE_FILE, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | P | E, M_OSIF, ruleIncludeExclude, 2, 1,
        transformNone),
    row(OPT_EXCLUDE_FILE_BACKUP, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | P | E, M_OSIF, ruleIncludeExclude,
        2, 3, transformNone),
    row(OPT_EXCLUDE_FILE_SPACEMGMT, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | E, M_OSIF, ruleIncludeExclude, 2,
        4, transformNone),
    row(OPT_EXCLUDE_FS, FLD(fsExList), OptDirExclPtrType, 0, B | G | S | M | E, M_OSIF, ruleIncludeExclude, 2, 0,
        transformNone),
    row(OPT_EXCLUDE_SPACEMGMT, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | E, M_OSIF, ruleIncludeExclude, 2, 4,
        transformNone),
    row(OPT_FASTQUERYBACKUP, FLD(fastQueryBackup), vrInt32Type, 0, P, M_NONE, ruleToggle, 1, 2, transformNone),
    row(OPT_FILESPACE, FLD(fileSpaceList), vrInt32Type, 0, B | G | E, M_OS, ruleFunction, 0, 0, transformNone,
        optMountPointCallBack),
    row(OPT_FOLLOWSYMBOLIC, FLD(followsym), vrInt32Type, 0, C_ALL, M_OU, ruleToggle, 1, 2, transformNone),
    row(OPT_ARCHSYMLINKASFILE, FLD(archSymLinkAsFile), vrInt32Type, 0, C_ALL, M_OU, ruleToggle, 1, 2, transformNone),
    row(OPT_FROMNODE, TXT(fromNode), B | P, M_NONE, ruleStringLength, 1, 64, transformNone),
    row(OPT_FROMOWNER, TXT(fromOwner), B | P, M_NONE, ruleStringLength, 1, 64, transformNone),
    row(OPT_FSTYPES, FLD(FSTypes), charPtrType, 3, B | G | S | E, M_OU, ruleFunction, 0, 0, transformNone,
        optFsTypeCallBack),
    row(OPT_GROUPS, FLD(groups), charPtrType, 0, B | G | E, M_OS, ruleFunction, 0, 0, transformNone,
        optUserGroupCallBack),
    row(OPT_GUIFILESYSINFO, FLD(guiStatistics), vrBoolType, 0, C_ALL, M_ANY, ruleAllLocal, 0, 0, transformNone),
    row(OPT_GUITREEVIEWAFTERBACKUP, FLD(guiTreeViewAfterBackup), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0,
        transformNone),
    row(OPT_HTTPPORT, FLD(httpPort), vrInt32Type, 0, D, M_OS, ruleMinMax, 1000, 32767, transformNone),
    row(OPT_HTTPSPORT, FLD(httpsPort), vrInt32Type, 0, D, M_OS, ruleMinMax, 1000, 32767, transformNone),
    row(OPT_INCLEXCL, FLD(inclExcl), charPtrType, 0, B | G | M | P | E, M_OS, ruleNone, 0, 0, transformNone),
    row(OPT_INCLUDE, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | P | E, M_OSIF, ruleIncludeExclude, 1, 1,
        transformNone),
    row(OPT_INCLUDE_FILE, FLD(fileInExList), vrInt32Type, 0, B | G | S | M | P | E, M_OSIF, ruleIncludeExclude, 1, 1,
        transformNone),
    row(OPT_IPXBUFFERSIZE, FLD(ipxBuffSize), vrUint32Type, 0, C_ALL, M_OS, ruleMinMax, 1, 16, transformKilobyteToByte),
    row(OPT_IPXSERVERADDRESS, TXT(ipxServerAddress), C_ALL, M_OS, ruleIpxAddress, 20, 20, transformNone),
    row(OPT_IPXSOCKET, TXT(ipxSocket), C_ALL, M_OS, ruleIpxSocket, 4, 4, transformNone),
    row(OPT_KERNELMESSAGES, FLD(kernelMessages), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_LANADAPTER, FLD(lanAdapter), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 0, 1, transformNone),
    row(OPT_LANGUAGE, TXT(language), C_ALL, M_OU, ruleFunction, 0, 0, transformNone, optLanguageCallBack),
    row(OPT_LOGO, FLD(displayLogo), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_LARGECOMMBUFFERS, FLD(useExtendedDataVerb), vrBoolType, 0, C_ALL, M_OS, ruleToggle, 1, 0, transformNone),
    row(OPT_MACHINENAME, TXT(machineName), B | G | g | S | M | P | E, M_OSU, ruleFunction, 1, 64, transformNone,
        optMachineNameCallBack),
    row(OPT_MAILPROG, TXT(mailprog), B | G | P | E, M_OS, ruleAbsolutePath, 1, 127, transformNone),
    row(OPT_MAKESPARSEFILE, FLD(doSparseFile), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_MAXCMDRETRIES, FLD(maxCmdRetries), vrInt16Type, 0, B | G | S | E, M_OS, ruleMinMax, 0, 9999, transformNone),
    row(OPT_MAXRECALLDAEMONS, FLD(maxRecallDaemons), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 2, 99, transformNone),
    row(OPT_MAXRECONCILEPROC, FLD(maxReconcileProce), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 1, 99, transformNone),
    row(OPT_MAXTHRESHOLDPROC, FLD(maxThresholdProc), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 1, 99, transformNone),
    row(OPT_MEMORYEFFICIENTBACKUP, FLD(slowIncr), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_MIGFILEEXPIRATION, FLD(migFileExpiration), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 0, 9999,
        transformNone),
    row(OPT_MIGRATESERVER, TXT(migrateServerName), C_ALL, M_ANY, ruleStringLength, 1, 64, transformNone),
    row(OPT_MINMIGFILESIZE, FLD(minMigFileSize), vrUint32Type, 0, C_ALL, M_OS, ruleMinMax, 0, 4294967295u,
        transformKilobyteToByte),
    row(OPT_MINRECALLDAEMONS, FLD(minRecallDaemons), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 1, 99, transformNone),
    row(OPT_NAMEDPIPENAME, TXT(pipeName), C_ALL, M_OS, ruleStringLength, 1, 63, transformNone),
    row(OPT_NETBIOSBUFFERSIZE, FLD(netbiosBufSize), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 1, 31,
        transformKilobyteToByte),
    row(OPT_NETBIOSNAME, TXT(netbiosName), C_ALL, M_OS, ruleStringLength, 1, 16, transformNone),
    row(OPT_NETBIOSSERVERNAME, TXT(serverbiosName), C_ALL, M_OS, ruleStringLength, 1, 16, transformNone),
    row(OPT_NETBIOSTIMEOUT, FLD(netbiosTimeout), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 0, 120, transformNone),
    row(OPT_NFSTIMEOUT, FLD(NFStimeout), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 0, 120, transformNone),
    row(OPT_NODENAME, TXT(machineName), B | G | S | M | P | E, M_OS, ruleFunction, 1, 64, transformNone,
        optMachineNameCallBack),
    row(OPT_NUMBERFORMAT, FLD(number_format), vrInt32Type, 0, C_ALL, M_OU, ruleFormat, 1, 6, transformNumberFormat),
    row(OPT_NWUSER, FLD(nwPasswords), nwPasswordEntryPtrType, 0, C_ALL, M_ANY, ruleFunction, 0, 0, transformNone,
        optNWUserCallBack),
    row(OPT_OPTIONFORMAT, FLD(ShortOptForm), vrInt32Type, 0, M, M_OU, ruleShortOptForm, 0, 0, transformNone),
    row(OPT_OPTFILE, TXT(optFileName), C_ALL, M_OS, ruleOptFile, 1, 1279, transformNone),
    row(OPT_OVERLAPRECALL, FLD(overlapRecall), vrBoolType, 0, C_ALL, M_OS, ruleToggle, 1, 0, transformNone),
    row(OPT_PARTNERLUNAME, TXT(partner_LU_name), C_ALL, M_OS, ruleQuotedStringLength, 1, 17, transformNone),
    row(OPT_PASSWORD, TXT(curVerifier), C_ALL, M_ANY, ruleStringLength, 0, 64, transformNone),
    row(OPT_PASSWORDACCESS, FLD(passwordAccess), vrInt32Type, 0, B | G | S | P | E, M_ANY, rulePasswordAccess, 0, 0,
        transformNone),
    row(OPT_PASSWORDDIR, TXT(vr_pw), C_ALL, M_OS, ruleQuotedStringLength, 0, 1022, transformNone),
    row(OPT_POSTNSCHEDULECMD, TXT(postNScheduleCmd), B | G | S | E, M_OS, ruleQuotedStringLength, 0, 1279,
        transformScheduleCmd),
    row(OPT_POSTSCHEDULECMD, TXT(postScheduleCmd), B | G | S | E, M_OS, ruleQuotedStringLength, 0, 1279,
        transformScheduleCmd),
    row(OPT_PRENSCHEDULECMD, TXT(preNScheduleCmd), B | G | S | E, M_OS, ruleQuotedStringLength, 0, 1279,
        transformScheduleCmd),
    row(OPT_PRESCHEDULECMD, TXT(preScheduleCmd), B | G | S | E, M_OS, ruleQuotedStringLength, 0, 1279,
        transformScheduleCmd),
    row(OPT_PROCESSORUTILIZATION, FLD(maxTimeSlice), vrInt32Type, 0, B | G | S | E, M_OS, ruleIsDigit, 0, 0,
        transformNone),
    row(OPT_QUERYSCHEDPERIOD, FLD(querySchedPeriod), vrInt16Type, 0, B | G | S | E, M_OS, ruleMinMax, 1, 9999,
        transformNone),
    row(OPT_QUIET, FLD(msgMode), vrInt32Type, 0, B | G | M | E, M_OU, ruleNotNull, 0, 0, transformQuietVerbose),
    row(OPT_RECONCILEINTERVAL, FLD(reconcileInterval), vrInt32Type, 0, C_ALL, M_ANY, ruleMinMax, 0, 9999,
        transformNone),
    row(OPT_REPLACE, FLD(replace), vrInt32Type, 0, B | G | E, M_OU, ruleToggle, 2, 3, transformReplace),
    row(OPT_RETRYPERIOD, FLD(retryPeriod), vrInt16Type, 0, B | G | S | E, M_OS, ruleMinMax, 1, 9999, transformNone),
    row(OPT_REVOKEREMOTEACCESS, FLD(revokeRemoteAccess), charPtrType, 0, E, M_OSU, ruleFunction, 0, 0, transformNone,
        optRevokeAccessCallBack),
    row(OPT_SCHEDCOMPLETEACTION, FLD(schedCompleteAction), vrUint8Type, 0, C_ALL, M_ANY, ruleNotNull, 0, 0,
        transformSchedCompleteAction),
    row(OPT_SCHEDLOGNAME, TXT(schedLogName), B | G | S | E, M_OS, ruleQuotedStringLength, 1, 1279, transformNone),
    row(OPT_SCHEDLOGRETENTION, FLD(schedLogRetDays), vrUint16Type, 0, C_ALL, M_OS, ruleFunction, 0, 9999, transformNone,
        optLogRetentionCallBack),
    row(OPT_SCHEDMODE, FLD(schedMode), vrInt32Type, 0, B | G | S | P | E, M_OS, ruleNotNull, 0, 0, transformSchedMode),
    row(OPT_SCHEDRUNS, FLD(scheduledRuns), vrUint16Type, 0, C_ALL, M_OS, ruleFunction, 0, 9999, transformNone,
        optSchedRunsCallBack),
    row(OPT_SCROLLLINES, FLD(ScrollLines), vrInt32Type, 0, B, M_ANY, ruleMinMax, 1, 80, transformNone),
    row(OPT_SCROLLPROMPT, FLD(PromptOnScroll), vrBoolType, 0, B, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_SERVERNAME, TXT(serverName), C_ALL, M_OU, ruleStringLength, 1, 64, transformNone),
    row(OPT_SHMPORT, FLD(shmPortNum), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 1000, 32767, transformNone),
    row(OPT_SHMQUEUENAME, TXT(servqueueName), C_ALL, M_OS, ruleStringLength, 1, 31, transformNone),
    row(OPT_SLOWINCREMENTAL, FLD(slowIncr), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_SUBDIR, FLD(subdir), vrInt32Type, 0, B | S | M | E, M_OU, ruleToggle, 1, 2, transformNone),
    row(OPT_SYMBOLICDESTINATION, TXT(sym_dest_name), C_ALL, M_OS, ruleStringLength, 1, 8, transformFullSpace),
    row(OPT_TAPEPROMPT, FLD(tapePrompt), vrBoolType, 0, B | G | S | M | P | E, M_OU, ruleToggle, 1, 0, transformNone),
    row(OPT_TCPBUFFSIZE, FLD(tcpBuffSize), vrUint32Type, 0, C_ALL, M_OS, ruleTcpBufferSize, 1, 512, transformNone),
    row(OPT_TCPCLIENTADDRESS, TXT(tcpClientAddr), B | G | S | E, M_OS, ruleStringLength, 1, 64, transformNone),
    row(OPT_TCPCLIENTPORT, FLD(tcpClientPortNum), vrInt32Type, 0, B | G | S | E, M_OS, ruleMinMax, 1000, 32767,
        transformNone),
    row(OPT_TCPDEBUG, FLD(tcpDebug), vrBoolType, 0, C_ALL, M_ANY, ruleToggle, 1, 0, transformNone),
    row(OPT_TCPPORT, FLD(tcpPortNum), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 1000, 32767, transformNone),
    row(OPT_TCPSERVERADDRESS, TXT(tcpServerAddr), C_ALL, M_OS, ruleStringLength, 1, 64, transformNone),
    row(OPT_TCPWINDOWSIZE, FLD(tcpWindowSize), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 1, 2048,
        transformTcpWindowSize),
    row(OPT_TESTFLAGS, NOFLD, vrInt32Type, 0, C_ALL, M_ANY, ruleFunction, 0, 0, transformTestFlag, optFlagCallBack),
    row(OPT_TFLAGS, NOFLD, vrInt32Type, 0, C_ALL, M_ANY, ruleFunction, 0, 0, transformTraceFlag, optFlagCallBack),
    row(OPT_TIMEFORMAT, FLD(time_format), vrInt32Type, 0, C_ALL, M_OU, ruleFormat, 0, 4, transformTimeFormat),
    row(OPT_TPNAME, TXT(TP_name), C_ALL, M_OS, ruleStringLength, 0, 64, transformNoUpper),
    row(OPT_TRACEFILE, NOFLD, vrInt32Type, 0, C_ALL, M_OU, ruleFunction, 0, 0, transformTraceFile, optFlagCallBack),
    row(OPT_TRACEFLAGS, NOFLD, vrInt32Type, 0, C_ALL, M_ANY, ruleFunction, 0, 0, transformTraceFlag, optFlagCallBack),
    row(OPT_TRACEMAX, FLD(maxTraceLength), vrInt32Type, 0, C_ALL, M_OU, ruleDefMinMax, 10, 10000,
        transformTraceFileLength),
    row(OPT_TXNBYTELIMIT, FLD(maxTxnByteLimit), vrInt32Type, 0, C_ALL, M_OS, ruleMinMax, 300, 2097152,
        transformKilobyteToByte),
    row(OPT_USELARGEBUFFERS, FLD(useExtendedDataVerb), vrBoolType, 0, C_ALL, M_OS, ruleToggle, 1, 0, transformNone),
    row(OPT_USERS, FLD(users), charPtrType, 0, B | G | E, M_OS, ruleFunction, 0, 0, transformNone,
        optUserGroupCallBack),
    row(OPT_USEUNCNAMES, FLD(bUseUNCNames), vrBoolType, 0, B | G | S | E, M_OU, ruleToggle, 1, 0, transformNone),
    row(OPT_VERBOSE, FLD(msgMode), vrInt32Type, 0, B | G | M | E, M_OU, ruleNotNull, 4, 0, transformQuietVerbose),
    row(OPT_VIRTUALMOUNTPOINT, FLD(fileSpaceList), vrInt32Type, 0, B | G | M | E, M_ANY, ruleFunction, 0, 0,
        transformNone, optMountPointCallBack),
    row(OPT_VIRTUALNODENAME, TXT(machineName), B | G | S | M | P | E, M_OU, ruleFunction, 1, 64, transformNone,
        optMachineNameCallBack),
    row(OPT_VIRTUALROOTUSER, FLD(virutalRootUser), vrBoolType, 0, B | G | P | E, M_ANY, ruleToggle, 1, 0,
        transformNone),

    CMDROW(OPT_CMD_ALL, M_NONE),
    CMDROW(OPT_CMD_ARCHMC, M_NONE),
    CMDROW(OPT_CMD_DELETEFILES, M_NONE),
    CMDROW(OPT_CMD_DESCRIPTION, M_NONE),
    CMDROW(OPT_CMD_DETAIL, M_ANY),
    CMDROW(OPT_CMD_DIRSONLY, M_NONE),
    CMDROW(OPT_CMD_FILESONLY, M_NONE),
    CMDROW(OPT_CMD_FROMDATE, M_NONE),
    CMDROW(OPT_CMD_FROMTIME, M_NONE),
    CMDROW(OPT_CMD_IFNEWER, M_NONE),
    CMDROW(OPT_CMD_INACTIVE, M_NONE),
    CMDROW(OPT_CMD_INCRBYDATE, M_NONE),
    CMDROW(OPT_CMD_LATEST, M_NONE),
    CMDROW(OPT_CMD_NOPROMPT, M_NONE),
    CMDROW(OPT_CMD_NOTRACE, M_NONE),
    CMDROW(OPT_CMD_OFF, M_NONE),
    CMDROW(OPT_CMD_ON, M_NONE),
    CMDROW(OPT_CMD_PICK, M_NONE),
    CMDROW(OPT_CMD_PRESERVEPATH, M_NONE),
    CMDROW(OPT_CMD_422, M_NONE),
    CMDROW(OPT_CMD_TODATE, M_NONE),
    CMDROW(OPT_CMD_TOTIME, M_NONE),
    CMDROW(OPT_CMD_VOLINFORMATION, M_NONE),
    CMDROW(OPT_CMD_PITDATE, M_NONE),
    CMDROW(OPT_CMD_PITTIME, M_NONE),

    row(OPT_END, NOFLD, vrInt32Type, 0, C_ALL, M_NONE, ruleLast, 0, 0, transformLast),
};
// The count includes the closing OPT_END row, so a loop bounded by it visits that row as well.
const uint32_t optOptTableEntries = sizeof optionTable / sizeof optionTable[0];

// Keyword rows, in lookup order: the first row that a word abbreviates wins.
const optSharedOptionEntry optSharedOptionTable[] = {
    {"ADMINPROMPTNL", 6, OPT_ADMINPROMPTNL, 0},
    {"ALL", 2, OPT_CMD_ALL, 0},
    {"ALLOWWILDCARDCH", 15, OPT_ALLOWWILDCARDCH, 0},
    {"ARCHIVESERVER", 8, OPT_ARCHIVESERVER, 0},
    {"ARCHMC", 5, OPT_CMD_ARCHMC, 0},
    {"AUTOMOUNT", 5, OPT_AUTOMOUNT, 0},
    {"BACKUPSERVER", 7, OPT_BACKUPSERVER, 0},
    {"BOOKS", 5, OPT_BOOKS, 1},
    {"CHANGINGRETRIES", 3, OPT_CHANGINGRETRIES, 1},
    {"CHECKTHRESHOLDS", 3, OPT_CHECKTHRESHOLDS, 0},
    {"CLIENTUSE", 6, OPT_CLIENTUSE, 0},
    {"COMMMETHOD", 5, OPT_COMMMETHOD, 0},
    {"COMMRESTARTDURATION", 12, OPT_COMMRESTARTDURATION, 0},
    {"COMMRESTARTINTERVAL", 12, OPT_COMMRESTARTINTERVAL, 0},
    {"COMPRESSALWAYS", 9, OPT_COMPRESSALWAYS, 1},
    {"COMPRESSION", 9, OPT_COMPRESSION, 1},
    {"CONFIRMBTWDATAVERB", 8, OPT_CONFIRMBTWDATAVERB, 0},
    {"CONFIRMFILESIZE", 8, OPT_CONFIRMFILESIZE, 0},
    {"CPICBUFFERSIZE", 5, OPT_CPICBUFFERSIZE, 0},
    {"CPICMODENAME", 5, OPT_CPICMODENAME, 0},
    {"DATEFORMAT", 4, OPT_DATEFORMAT, 0},
    {"DEFAULTSERVER", 8, OPT_DEFAULTSERVER, 0},
    {"DELETEFILES", 3, OPT_CMD_DELETEFILES, 0},
    {"DESCRIPTION", 3, OPT_CMD_DESCRIPTION, 0},
    {"DETAIL", 3, OPT_CMD_DETAIL, 0},
    {"DIRMC", 4, OPT_DIRMC, 1},
    {"DIRSONLY", 2, OPT_CMD_DIRSONLY, 0},
    {"DOMAIN", 3, OPT_DOMAIN, 1},
    {"DOTDIRCHECK", 6, OPT_DOTDIRCHECK, 1},
    {"VRKCDEFAULTCOMMAND", 7, OPT_VRKCDEFAULTCOMMAND, 1},
    {"E2AOBJNAME", 11, OPT_E2AOBJNAME, 0},
    {"EDITOR", 2, OPT_EDITOR, 0},
    {"ENDTXNWAIT", 7, OPT_ENDTXNWAIT, 0},
    {"ERRORLOGNAME", 9, OPT_ERRORLOGNAME, 0},
    {"ERRORLOGRETENTION", 9, OPT_ERRORLOGRETENTION, 0},
    {"ERRORPROG", 6, OPT_ERRORPROG, 0},
    {"EVENTLOGGING", 6, OPT_EVENTLOGGING, 0},
    {"EXCLUDE", 7, OPT_EXCLUDE, 0},
    {"EXCLUDE.BACKUP", 9, OPT_EXCLUDE_BACKUP, 0},
    {"EXCLUDE.DIR", 9, OPT_EXCLUDE_DIR, 0},
    {"EXCLUDE.FILE", 9, OPT_EXCLUDE_FILE, 0},
    {"EXCLUDE.FILE.BACKUP", 14, OPT_EXCLUDE_FILE_BACKUP, 0},
    {"EXCLUDE.FILE.SPACEMGMT", 14, OPT_EXCLUDE_FILE_SPACEMGMT, 0},
    {"EXCLUDE.FS", 10, OPT_EXCLUDE_FS, 0},
    {"EXCLUDE.SPACEMGMT", 9, OPT_EXCLUDE_SPACEMGMT, 0},
    {"FASTQUERYBACKUP", 5, OPT_FASTQUERYBACKUP, 0},
    {"FILESONLY", 6, OPT_CMD_FILESONLY, 0},
    {"FILESPACE", 6, OPT_FILESPACE, 0},
    {"FOLLOWSYMBOLIC", 3, OPT_FOLLOWSYMBOLIC, 0},
    {"ARCHSYMLINKASFILE", 8, OPT_ARCHSYMLINKASFILE, 1},
    {"FROMDATE", 5, OPT_CMD_FROMDATE, 0},
    {"FROMNODE", 5, OPT_FROMNODE, 0},
    {"FROMOWNER", 5, OPT_FROMOWNER, 0},
    {"FROMTIME", 5, OPT_CMD_FROMTIME, 0},
    {"FSTYPES", 6, OPT_FSTYPES, 0},
    {"GROUPS", 2, OPT_GROUPS, 0},
    {"GUIFILESYSINFO", 4, OPT_GUIFILESYSINFO, 0},
    {"GUITREEVIEWAFTERBACKUP", 8, OPT_GUITREEVIEWAFTERBACKUP, 0},
    {"HTTPPORT", 4, OPT_HTTPPORT, 0},
    {"HTTPSPORT", 5, OPT_HTTPSPORT, 0},
    {"IFNEWER", 3, OPT_CMD_IFNEWER, 0},
    {"INACTIVE", 3, OPT_CMD_INACTIVE, 0},
    {"INCLEXCL", 5, OPT_INCLEXCL, 1},
    {"INCLUDE", 7, OPT_INCLUDE, 0},
    {"INCLUDE.FILE", 9, OPT_INCLUDE_FILE, 0},
    {"INCRBYDATE", 4, OPT_CMD_INCRBYDATE, 0},
    {"IPXBUFFERSIZE", 4, OPT_IPXBUFFERSIZE, 0},
    {"IPXSERVERADDRESS", 5, OPT_IPXSERVERADDRESS, 0},
    {"IPXSOCKET", 5, OPT_IPXSOCKET, 0},
    {"KERNELMESSAGES", 4, OPT_KERNELMESSAGES, 0},
    {"LANADAPTER", 4, OPT_LANADAPTER, 0},
    {"LANGUAGE", 4, OPT_LANGUAGE, 0},
    {"LATEST", 3, OPT_CMD_LATEST, 0},
    {"LOGO", 4, OPT_LOGO, 0},
    {"LARGECOMMBUFFERS", 8, OPT_LARGECOMMBUFFERS, 0},
    {"MACHINENAME", 4, OPT_MACHINENAME, 0},
    {"MAILPROG", 4, OPT_MAILPROG, 0},
    {"MAKESPARSEFILE", 6, OPT_MAKESPARSEFILE, 0},
    {"MAXCMDRETRIES", 7, OPT_MAXCMDRETRIES, 1},
    {"MAXRECALLDAEMONS", 7, OPT_MAXRECALLDAEMONS, 0},
    {"MAXRECONCILEPROC", 7, OPT_MAXRECONCILEPROC, 0},
    {"MAXTHRESHOLDPROC", 4, OPT_MAXTHRESHOLDPROC, 0},
    {"MEMORYEFFICIENTBACKUP", 8, OPT_MEMORYEFFICIENTBACKUP, 1},
    {"MIGFILEEXPIRATION", 4, OPT_MIGFILEEXPIRATION, 0},
    {"MIGRATESERVER", 4, OPT_MIGRATESERVER, 0},
    {"MINMIGFILESIZE", 4, OPT_MINMIGFILESIZE, 0},
    {"MINRECALLDAEMONS", 4, OPT_MINRECALLDAEMONS, 0},
    {"NAMEDPIPENAME", 3, OPT_NAMEDPIPENAME, 0},
    {"NETBIOSBUFFERSIZE", 8, OPT_NETBIOSBUFFERSIZE, 0},
    {"NETBIOSNAME", 8, OPT_NETBIOSNAME, 0},
    {"NETBIOSSERVERNAME", 8, OPT_NETBIOSSERVERNAME, 0},
    {"NETBIOSTIMEOUT", 8, OPT_NETBIOSTIMEOUT, 0},
    {"NFSTIMEOUT", 7, OPT_NFSTIMEOUT, 1},
    {"NODENAME", 3, OPT_NODENAME, 0},
    {"NOPROMPT", 3, OPT_CMD_NOPROMPT, 0},
    {"NOTRACE", 3, OPT_CMD_NOTRACE, 0},
    {"NUMBERFORMAT", 3, OPT_NUMBERFORMAT, 0},
    {"NWUSER", 4, OPT_NWUSER, 0},
    {"OFF", 2, OPT_CMD_OFF, 0},
    {"ON", 2, OPT_CMD_ON, 0},
    {"OPTIONFORMAT", 7, OPT_OPTIONFORMAT, 0},
    {"OPTFILE", 7, OPT_OPTFILE, 0},
    {"OVERLAPRECALL", 2, OPT_OVERLAPRECALL, 0},
    {"PARTNERLUNAME", 3, OPT_PARTNERLUNAME, 0},
    {"PASSWORD", 3, OPT_PASSWORD, 0},
    {"PASSWORDACCESS", 9, OPT_PASSWORDACCESS, 0},
    {"PASSWORDDIR", 11, OPT_PASSWORDDIR, 0},
    {"PICK", 2, OPT_CMD_PICK, 0},
    {"PITDATE", 4, OPT_CMD_PITDATE, 0},
    {"PITTIME", 4, OPT_CMD_PITTIME, 0},
    {"POSTNSCHEDULECMD", 5, OPT_POSTNSCHEDULECMD, 1},
    {"POSTSCHEDULECMD", 5, OPT_POSTSCHEDULECMD, 1},
    {"PP", 2, OPT_CMD_PRESERVEPATH, 0},
    {"PRENSCHEDULECMD", 4, OPT_PRENSCHEDULECMD, 1},
    {"PRESCHEDULECMD", 4, OPT_PRESCHEDULECMD, 1},
    {"PRESERVEPATH", 6, OPT_CMD_PRESERVEPATH, 0},
    {"PROCESSORUTILIZATION", 9, OPT_PROCESSORUTILIZATION, 0},
    {"QUERYSCHEDPERIOD", 8, OPT_QUERYSCHEDPERIOD, 1},
    {"QUIET", 5, OPT_QUIET, 1},
    {"RECONCILEINTERVAL", 4, OPT_RECONCILEINTERVAL, 0},
    {"REPLACE", 3, OPT_REPLACE, 0},
    {"RETRYPERIOD", 6, OPT_RETRYPERIOD, 1},
    {"REVOKEREMOTEACCESS", 6, OPT_REVOKEREMOTEACCESS, 0},
    {"SCHEDCOMPLETEACTION", 8, OPT_SCHEDCOMPLETEACTION, 0},
    {"SCHEDLOGNAME", 9, OPT_SCHEDLOGNAME, 0},
    {"SCHEDLOGRETENTION", 9, OPT_SCHEDLOGRETENTION, 0},
    {"SCHEDMODE", 8, OPT_SCHEDMODE, 1},
    {"SCHEDRUNS", 8, OPT_SCHEDRUNS, 0},
    {"SCROLLLINES", 7, OPT_SCROLLLINES, 1},
    {"SCROLLPROMPT", 7, OPT_SCROLLPROMPT, 1},
    {"SERVERNAME", 2, OPT_SERVERNAME, 0},
    {"SHMPORT", 4, OPT_SHMPORT, 0},
    {"SHMQUEUENAME", 4, OPT_SHMQUEUENAME, 0},
    {"SLOWINCREMENTAL", 4, OPT_SLOWINCREMENTAL, 1},
    {"SUBDIR", 2, OPT_SUBDIR, 1},
    {"SYMBOLICDESTINATION", 3, OPT_SYMBOLICDESTINATION, 0},
    {"TAPEPROMPT", 5, OPT_TAPEPROMPT, 1},
    {"TCPBUFFSIZE", 4, OPT_TCPBUFFSIZE, 0},
    {"TCPCLIENTADDRESS", 10, OPT_TCPCLIENTADDRESS, 0},
    {"TCPCLIENTPORT", 10, OPT_TCPCLIENTPORT, 0},
    {"TCPDEBUG", 4, OPT_TCPDEBUG, 0},
    {"TCPPORT", 4, OPT_TCPPORT, 0},
    {"TCPSERVERADDRESS", 4, OPT_TCPSERVERADDRESS, 0},
    {"TCPWINDOWSIZE", 4, OPT_TCPWINDOWSIZE, 0},
    {"TESTFLAGS", 2, OPT_TESTFLAGS, 0},
    {"TFLAGS", 2, OPT_TFLAGS, 0},
    {"TIMEFORMAT", 4, OPT_TIMEFORMAT, 0},
    {"TODATE", 3, OPT_CMD_TODATE, 0},
    {"TOTIME", 3, OPT_CMD_TOTIME, 0},
    {"TPNAME", 2, OPT_TPNAME, 0},
    {"TRACEFILE", 7, OPT_TRACEFILE, 0},
    {"TRACEFLAGS", 7, OPT_TRACEFLAGS, 1},
    {"TRACEMAX", 6, OPT_TRACEMAX, 1},
    {"TXNBYTELIMIT", 4, OPT_TXNBYTELIMIT, 1},
    {"USELARGEBUFFERS", 6, OPT_USELARGEBUFFERS, 0},
    {"USERS", 4, OPT_USERS, 0},
    {"USEUNCNAMES", 6, OPT_USEUNCNAMES, 0},
    {"VERBOSE", 2, OPT_VERBOSE, 1},
    {"VIRTUALMOUNTPOINT", 8, OPT_VIRTUALMOUNTPOINT, 0},
    {"VIRTUALNODENAME", 8, OPT_VIRTUALNODENAME, 0},
    {"VIRTUALROOTUSER", 8, OPT_VIRTUALROOTUSER, 0},
    {"VOLINFORMATION", 3, OPT_CMD_VOLINFORMATION, 0},
    {"ZZZLASTENTRY", 3, OPT_END, 0},
};
// Counts the ZZZLASTENTRY row too. The loops in this file do not use the count; they stop at the
// id OPT_END, so that row has to stay last and no real keyword may carry that id.
const uint32_t optSharedOptionEntries = sizeof optSharedOptionTable / sizeof optSharedOptionTable[0];

// Each row ties a small id to a language's token and its abbreviation. Both are compared with
// strcmp after the input has been lowered, so entries must be in lower case to be found. The row
// with OPT_LANG_END ends the search and also holds the fallback, "ameng", which
// optLangToken2Abbrev copies when a default is accepted. Id 0 is the same language, which lets
// optLangAbbrev2Radio use 0 as its default.
const optLangEntry optLangTable[] = {
    {0, "ameng", "ameng"},  {1, "deu", "german"},  {2, "fra", "french"},       {3, "esp", "spanish"},
    {4, "ita", "italian"},  {5, "sve", "swedish"}, {6, "japan", "japanese"},   {7, "sch", "schinese"},
    {8, "cht", "tchinese"}, {9, "kor", "korean"},  {10, "ptb", "bportuguese"}, {OPT_LANG_END, "ameng", "ameng"},
};

// TCPIP is the one usable method here, and it is tied to ENV_PLATFORM. The OPT_COMM_END row is a
// terminator with an empty keyword, so a further method belongs before it.
const optCommMethodEntry optCommMethodTable[] = {
    {0, ENV_PLATFORM, "TCPIP", 3, OPT_COMM_TCPIP, "TCP/IP"},
    {OPT_COMM_END, ENV_ANY, "", 0, 0, "INVALID"},
};

// Turns a client type number into the bit used in the clients column of the option table. A number
// outside 0 to CLIENT_DIAGENT gives 0, which has no bit in common with any row, so an unknown
// client is matched by no option, not even one open to C_ALL.
uint16_t optClientTypeBit(int32_t clientType)
{
    // The position in the array is the client type, so the order is part of the contract: type 0
    // gives CLI_B, 3 gives CLI_g and 5 gives CLI_P. It differs from the order of the letters
    // declared above, where M comes before P. The array needs an element for each type up to
    // CLIENT_DIAGENT, because the range check relies on that constant and not on the array's size.
    static constexpr uint16_t bits[] = {CLI_B, CLI_A, CLI_G, CLI_g, CLI_S, CLI_P, CLI_M, CLI_D, CLI_E};
    return clientType >= 0 && clientType <= CLIENT_DIAGENT ? bits[clientType] : 0;
}

// Finds the option id for a possibly shortened keyword by walking the keyword rows in order.
// "HTTP" has four letters and meets the minimum of HTTPPORT, while "HTTPS" is no prefix of that
// word and goes on to HTTPSPORT. "TRACEF" fits neither TRACEFILE nor TRACEFLAGS, which both need
// seven letters, so it ends as OPT_END. When adding a keyword, choose its minimum and place so
// that no existing abbreviation changes its meaning.
uint16_t optGetOptionId(const char *keyword)
{
    // A null keyword gets the same answer as an unknown one, so callers have a single failure
    // value to test.
    if (!keyword) return OPT_END;
    // The closing row is tested for before its keyword is compared, so ZZZLASTENTRY can never be
    // matched as a word. Longer forms need no special order where the shorter word is not a match:
    // "EXCLUDE.F" is longer than EXCLUDE, skips it and stops at EXCLUDE.FILE, whereas "EXCLUDE.FS"
    // passes that row too and reaches EXCLUDE.FS.
    for (const optSharedOptionEntry *e = optSharedOptionTable; e->id != OPT_END; ++e)
        if (Abbrev(keyword, e->keyword, e->minLen)) return e->id;
    // OPT_END is the value for not found. It must be checked before the id is used as an index, as
    // optGetOptionTableEntryP does.
    return OPT_END;
}

// Creates the table object: a set of function pointers plus an index from option id to keyword
// row, which spares the id lookups a walk through the table. The result belongs to the caller, who
// releases it with delete_optSharedTable. Null means that one of the two allocations failed, and
// nothing is left allocated then.
optSharedTable *new_optSharedTable()
{
    // Allocated zeroed, so that a member not set below starts out as null or 0.
    auto *table = static_cast<optSharedTable *>(VRK_CALLOC(1, sizeof(optSharedTable)));
    if (!table) return nullptr;
    // The object carries its methods as function pointers, and each has to be set here before the
    // object is handed out, as a call through a null slot would crash. The same functions can also
    // be called directly with the table as their first argument.
    table->new_optSharedTable = new_optSharedTable;
    table->delete_optSharedTable = delete_optSharedTable;
    table->optSTStringToId = optSTStringToId;
    table->optSTGetEntry = optSTGetEntry;
    table->optSTGetKeyWord = optSTGetKeyWord;
    table->optSTGetMinLen = optSTGetMinLen;
    table->optSTGetAdministered = optSTGetAdministered;
    table->optSTAbbrev = optSTAbbrev;
    // The index is addressed by the option id itself, so OPT_ID_LIMIT has to be greater than
    // OPT_END and every id in the keyword table. The slots start as null, and an id without a
    // keyword keeps that null, which optSTGetEntry passes on as not found.
    table->index = static_cast<const optSharedOptionEntry **>(
        VRK_CALLOC(OPT_ID_LIMIT, sizeof(const optSharedOptionEntry *)));
    // The half-built object is released here because the caller receives only null and could not
    // free it.
    if (!table->index) {
        VRK_FREE(table);
        return nullptr;
    }
    // Where two keywords name one id (PP, PRESERVEPATH) the later row is the one indexed.
    const optSharedOptionEntry *e = optSharedOptionTable;
    // Later rows overwrite earlier ones with the same id. For OPT_CMD_PRESERVEPATH the slot first
    // holds PP and then PRESERVEPATH, so optSTGetKeyWord reports the long word and optSTGetMinLen
    // reports 6, while the search by word in optGetOptionId still accepts PP.
    for (; e->id != OPT_END; ++e) table->index[e->id] = e;
    // The loop has left e on the closing row, which is stored in its own slot. optSTGetEntry
    // refuses this id, so the row can be seen only by reading the index directly.
    table->index[OPT_END] = e;
    return table;
}

// Releases what new_optSharedTable allocated; a null table is accepted and ignored. The keyword
// rows are static data that the index only points to, so they are not freed, and rows or keywords
// obtained earlier stay valid.
void delete_optSharedTable(optSharedTable *table)
{
    if (!table) return;
    // The index goes first, since its address is kept in the table and could not be read once the
    // table is freed.
    VRK_FREE(table->index);
    VRK_FREE(table);
}

// The table argument is not used: the index runs from id to row and cannot answer a question about
// a word, so the lookup walks the keyword rows. It therefore works even with a null table.
uint16_t optSTStringToId(optSharedTable *, const char *keyword) { return optGetOptionId(keyword); }

// The checked way into the index, on which the other lookups by id rest. Null stands for a missing
// table, an id out of range or an id that has no keyword.
const optSharedOptionEntry *optSTGetEntry(optSharedTable *table, uint16_t id)
{
    // Comparing with OPT_END both keeps the access inside the index and hides the closing row, so
    // ZZZLASTENTRY is never handed out as a real keyword.
    if (!table || !table->index || id >= OPT_END) return nullptr;
    return table->index[id];
}

// Gives the full keyword for an id, for example EXCLUDE.DIR for OPT_EXCLUDE_DIR. The string is
// static and must not be freed; a caller that prints it has to handle null first.
const char *optSTGetKeyWord(optSharedTable *table, uint16_t id)
{
    const optSharedOptionEntry *e = optSTGetEntry(table, id);
    return e ? e->keyword : nullptr;
}

// 0 means that the id is unknown. It cannot be mistaken for a real minimum, because the smallest
// one in the keyword table is 2.
uint16_t optSTGetMinLen(optSharedTable *table, uint16_t id)
{
    const optSharedOptionEntry *e = optSTGetEntry(table, id);
    return e ? e->minLen : 0;
}

// Returns the last column of the keyword row, 1 for BOOKS and 0 for PASSWORD, for instance. An
// unknown id gives 0 as well, so the result alone does not tell it from a known id whose column is
// 0.
uint16_t optSTGetAdministered(optSharedTable *table, uint16_t id)
{
    const optSharedOptionEntry *e = optSTGetEntry(table, id);
    return e ? e->administered : 0;
}

// Tests a word against one given option instead of searching for the first match. "PRES" is
// accepted for OPT_PRESCHEDULECMD, whose minimum is 4, but not for OPT_CMD_PRESERVEPATH, which
// needs 6 letters. Only the indexed row is consulted, so PP gives 0 for that last id although
// optGetOptionId resolves it.
int optSTAbbrev(optSharedTable *table, const char *word, uint16_t id)
{
    const optSharedOptionEntry *e = optSTGetEntry(table, id);
    // An unknown id or a null word counts as no match, so the result 0 does not separate a wrong
    // argument from a word that differs.
    if (!e || !word) return 0;
    return Abbrev(word, e->keyword, e->minLen) ? 1 : 0;
}

// Looks up the row of an option id by a linear search that needs no options object. The returned
// row is static and shared by all callers. If an id stood in the table twice, the first row would
// be taken.
const optionTableEntry *optFindTableEntry(uint16_t id)
{
    // The bound is the row count and not the terminator, so asking for OPT_END returns the closing
    // row rather than null. A caller that wants real options only has to exclude that id itself.
    for (uint32_t i = 0; i < optOptTableEntries; ++i)
        if (optionTable[i].id == id) return &optionTable[i];
    return nullptr;
}

// Goes from a keyword, full or shortened, to its option row through the object's own rowIndex,
// which avoids the search of optFindTableEntry. Finding a row does not mean that the keyword is
// permitted where it was read: the clients and modes of the row still have to be checked, since
// command words have keywords too.
const optionTableEntry *optGetOptionTableEntryP(optionObject *object, const char *keyword)
{
    // The object has to be set up far enough to have its private part, its keyword table and the
    // row index. A partly built object yields null, the same result as an unknown keyword, so null
    // does not say which of the two occurred.
    if (!object || !object->privP || !object->shTabP || !object->privP->rowIndex || !keyword) return nullptr;
    uint16_t id = optGetOptionId(keyword);
    // Must precede the index access below, because optGetOptionId reports an unknown word as
    // OPT_END, which is no option to look up.
    if (id >= OPT_END) return nullptr;
    return object->privP->rowIndex[id];
}

// Translates a LANGUAGE token into its abbreviation. The token is lowered in place, so it has to
// be writable, and the output must have room for OPT_LANGABBREV_LEN bytes. "AMENG" becomes "ameng"
// and matches the first row. An unknown word gives "ameng" with RC_OK when acceptDefault is 1;
// otherwise it gives RC_INVALID_OPTION and an empty output. Tokens must be complete, as no
// abbreviation is accepted here, unlike for option keywords.
int optLangToken2Abbrev(char *token, char *abbreviationOut, uint32_t acceptDefault)
{
    if (!token || !abbreviationOut) return RC_INVALID_ARG;
    // Clearing the whole buffer first serves two ends: the copies below do not write a terminating
    // zero and rely on this one, and a refused token leaves an empty string instead of old
    // content.
    memset(abbreviationOut, 0, OPT_LANGABBREV_LEN);
    // Lowering the token lets the exact strcmp below work regardless of the case used in the
    // option file. The caller's text stays changed afterwards, also when the token is refused.
    nls.StrLower(token);
    const optLangEntry *e = optLangTable;
    for (; e->id != OPT_LANG_END; ++e) {
        if (strcmp(token, e->token) == 0) {
            // The length is capped at one byte less than the buffer, so the last byte keeps its
            // zero and the result is terminated even for an entry that fills the space.
            memcpy(abbreviationOut, e->abbrev, strnlen(e->abbrev, OPT_LANGABBREV_LEN - 1));
            return RC_OK;
        }
    }
    // Only the exact value 1 asks for the default; any other non-zero value is treated like 0.
    if (acceptDefault != 1) return RC_INVALID_OPTION;
    // The loop ended without a match, so e now points to the OPT_LANG_END row, whose abbreviation
    // is the default. This is why that row carries real text and not empty strings.
    memcpy(abbreviationOut, e->abbrev, strnlen(e->abbrev, OPT_LANGABBREV_LEN - 1));
    return RC_OK;
}

// Translates an abbreviation into the language's id, and so takes what optLangToken2Abbrev
// produces. The text is lowered in place and has to be writable. Since the output is 0 both for
// "ameng" and after a failure, the return code has to be checked before the id is used.
int optLangAbbrev2Radio(char *abbreviation, uint32_t *idOut, uint32_t acceptDefault)
{
    if (!abbreviation || !idOut) return RC_INVALID_ARG;
    *idOut = 0;
    // Changes the caller's buffer, as in optLangToken2Abbrev, because the comparison that follows
    // is case-sensitive.
    nls.StrLower(abbreviation);
    for (const optLangEntry *e = optLangTable; e->id != OPT_LANG_END; ++e) {
        // Compares the abbreviation and not the token, so a language's token is found here only
        // where the two are the same, as with "ameng".
        if (strcmp(abbreviation, e->abbrev) == 0) {
            *idOut = e->id;
            return RC_OK;
        }
    }
    // With acceptDefault 1 an unknown abbreviation succeeds with the id 0 that was set at the
    // start, the first language of the table. The id of the closing row is not used for this,
    // since it marks the end of the table and names no language.
    return acceptDefault == 1 ? RC_OK : RC_INVALID_OPTION;
}
