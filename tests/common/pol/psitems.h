// Test support: builders of the policy-set answer's items ({u16 length, u16 type, data}, most significant byte
// first), so that tests state a policy set as classes and copy groups.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "common/pol/polset.h"

namespace psitems {

using Bytes = std::vector<unsigned char>;

inline Bytes item(uint16_t type, const Bytes &data)
{
    size_t length = data.size() + 4;
    Bytes out{static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
              static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes str(uint16_t type, const std::string &text) { return item(type, Bytes(text.begin(), text.end())); }

inline Bytes u32(uint16_t type, uint32_t v)
{
    return item(type, {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                       static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}

inline Bytes u16(uint16_t type, uint16_t v)
{
    return item(type, {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}

inline Bytes u8(uint16_t type, uint8_t v) { return item(type, {v}); }

// The header items: domain, policy set, default class name and id, grace class id.
inline Bytes header(const std::string &domain, const std::string &policySet, const std::string &defaultName,
                    uint32_t defaultId, uint32_t graceId)
{
    return cat({str(PS_ITEM_DOMAIN, domain), str(PS_ITEM_POLICYSET, policySet), str(PS_ITEM_DEFAULT_NAME, defaultName),
                u32(PS_ITEM_DEFAULT_ID, defaultId), u32(PS_ITEM_GRACE_ID, graceId)});
}

// A backup copy group with the 4070 value and mode given; its destination is "POOL_" and the name.
inline Bytes bcg(const std::string &name, uint32_t id, uint16_t value4070, uint8_t mode)
{
    return item(MC_ITEM_BACKUP_CG,
                cat({str(CG_ITEM_NAME, name), u32(CG_ITEM_ID, id), u16(CG_ITEM_VALUE_4030, 1),
                     u16(CG_ITEM_VALUE_4070, value4070), u8(CG_ITEM_SERIALIZATION, CG_SER_SHARED_STATIC),
                     u8(CG_ITEM_MODE, mode), str(CG_ITEM_DESTINATION, "POOL_" + name)}));
}

// An archive copy group with the 4080 value given.
inline Bytes acg(const std::string &name, uint32_t id, uint16_t value4080)
{
    return item(MC_ITEM_ARCHIVE_CG,
                cat({str(CG_ITEM_NAME, name), u32(CG_ITEM_ID, id), u16(CG_ITEM_VALUE_4080, value4080),
                     u8(CG_ITEM_SERIALIZATION, CG_SER_STATIC), u8(CG_ITEM_MODE, CG_MODE_MODIFIED),
                     str(CG_ITEM_DESTINATION, "ARCH_" + name)}));
}

// A class item: name, id and further sub-items (copy groups and the like).
inline Bytes mc(const std::string &name, uint32_t id, const Bytes &rest)
{
    return item(PS_ITEM_CLASS, cat({str(MC_ITEM_NAME, name), u32(MC_ITEM_ID, id), rest}));
}

} // namespace psitems
