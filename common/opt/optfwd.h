// The options object's records by name alone, for the headers and sources that only pass pointers to them;
// what they hold and the operations over them are in common/opt/optobj.h.
#pragma once

struct clientOptions;
struct optionObject;
struct optError;
