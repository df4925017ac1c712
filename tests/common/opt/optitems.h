// Test support: items of the server's option-set answer ({u16 length, u16 option id, u8 force flag, value})
// and byte strings joined with +.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace optitems {

using Bytes = std::vector<unsigned char>;

inline Bytes optItem(uint16_t id, uint8_t forced, const std::string &value)
{
    size_t length = value.size() + 5;
    Bytes out{static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
              static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id), forced};
    for (char c : value) out.push_back(static_cast<unsigned char>(c));
    return out;
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    for (unsigned char c : b) a.push_back(c);
    return a;
}

} // namespace optitems
