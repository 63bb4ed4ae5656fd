#pragma once
// Setting one parameter from a KEY=VALUE text given by a user (command line, scripts): strict,
// unlike the tolerant settings-file reader — a value that is not entirely a number of the
// key's type is refused with a message.

#include <string_view>

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

// `assignment` is "KEY=VALUE". Integers may be negative; colours also take 0xRRGGBB-style hex
// (0x00BBGGRR as stored); flags take 0 or 1.
Status AssignParamValue(CParam& param, std::string_view assignment);

}  // namespace bv
