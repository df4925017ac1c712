// The mappings of the operation option records onto the engine's values and the restart row's texts.
#include "client/comgui/dcgoprec.h"
#include "common/nls/nlmsg.h"

void DRestoreUtil::cgMapReplaceOption(const DcgRestOptions *options, unsigned char &replace, char &rule)
{
    if (options->prompt == 1) {
        replace = 1;
        rule = 0;
    } else if (options->replace == 1 && options->replaceReadOnly == 1) {
        replace = 4;
        rule = 2;
    } else if (options->replace == 1) {
        replace = 2;
        rule = 1;
    } else {
        replace = 3;
        rule = 0;
    }
}

unsigned char DRestoreUtil::cgPreservePathMode(const DcgRestoreDestOptions *destination, vrBool_t canUseNoBase)
{
    if (destination->completePath == 1) return PRESERVE_COMPLETE;
    if (destination->subtree == 1) return PRESERVE_SUBTREE;
    if (destination->noBase == 1) return canUseNoBase == bTrue ? PRESERVE_NOBASE : PRESERVE_SUBTREE;
    return PRESERVE_NONE;
}

void DRestoreUtil::cgRestartTexts(unsigned replace, unsigned mode, vrBool_t subdirectories, DcgRestartChoice *row)
{
    // By REPLACE 1 prompt, 2 yes, 3 no, 4 all; by preserve-path mode 0 none, 1 subtree, 2 complete, 3 no base.
    constexpr uint32_t replaceTexts[] = {NLMSG(15030), NLMSG(15031), NLMSG(15032), NLMSG(15033)};
    constexpr uint32_t structureTexts[] = {NLMSG(15035), NLMSG(15036), NLMSG(15034), NLMSG(15039)};
    row->replaceText = replace >= 1 && replace <= 4 ? replaceTexts[replace - 1] : 0;
    row->structureText = mode <= 3 ? structureTexts[mode] : 0;
    row->subdirText = subdirectories == bTrue ? NLMSG(15037) : NLMSG(15038);
}
