// The session record and its state enumerations by name alone, for the headers and sources that only pass a
// pointer to the session or one of its states; the record's operation slots, the states' values and the
// field ids are in common/com/sessobj.h.
#pragma once
#include <cstdint>

struct Sess_o;
enum sessState_t : uint32_t;
enum sessFeedbackState_t : int;
