// Shared base types of the client core, and the runtime's return codes (common/ut/vrkrc.h): every subsystem
// returns plain integer codes.
#pragma once
#include "common/ut/vrkrc.h"
#include <cstdint>

enum vrBool_t : uint8_t { bFalse = 0, bTrue = 1 };
