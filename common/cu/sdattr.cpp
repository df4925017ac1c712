// Attribute block of the object sender: the 20-byte generic header in front of the platform attribute block,
// and the policy-binding part of an attribute record that survives a fresh read of the object's attributes.
// This object links into the file layer's library (vrkfs), with the sender.
#include "common/cu/sdsend.h"
#include "common/ut/byteorder.h"
#include <cstring>

void AttribToNet(uint8_t *out, const Attrib *attr)
{
    out[0] = SD_ATTR_HDR_VERSION;
    out[1] = SD_ATTR_HDR_VERSION;
    out[2] = SD_ATTR_HDR_LEN;
    SetTwo(out + 3, ATTRIB_BLOCK_SIZE);
    out[5] = attr->version;
    out[6] = attr->nameSpace;
    out[7] = attr->format;
    SetFour(out + 8, attr->size.hi);
    SetFour(out + 12, attr->size.lo);
    SetTwo(out + 16, attr->kind);
    uint8_t flags = 0;
    if (attr->flags & 0x02) flags |= 0x02;
    if (attr->flags & 0x01) flags |= 0x04;
    flags |= static_cast<uint8_t>((attr->flags2 & 0xC0) >> 3);
    flags |= static_cast<uint8_t>(attr->flags2 & 0x20);
    out[18] = flags;
    out[19] = 0;
}

int AttribDepToNetDep(uint8_t *out, const attribPlat_t *plat) { return transCliAttribDep(out, plat); }

// Bits of the flags byte that belong to the binding: the include state and bit 0.
constexpr uint8_t kBindingFlags = ATTR_FLAG_BINDING | 0x01;

void SaveAttrState(sdAttrState_t *saved, const Attrib *attr)
{
    saved->mcP = attr->mcP;
    saved->mcId = attr->mcId;
    saved->cgId = attr->cgId;
    memcpy(&saved->serverDate, &attr->serverDate, sizeof saved->serverDate);
    saved->flags = attr->flags & kBindingFlags;
}

void RestoreAttrState(Attrib *attr, const sdAttrState_t *saved)
{
    attr->mcP = saved->mcP;
    attr->mcId = saved->mcId;
    attr->cgId = saved->cgId;
    memcpy(&attr->serverDate, &saved->serverDate, sizeof attr->serverDate);
    attr->flags = static_cast<uint8_t>((attr->flags & ~kBindingFlags) | saved->flags);
}
