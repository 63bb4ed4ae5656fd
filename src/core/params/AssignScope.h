#pragma once
// Where a KEY=VALUE a user gives is carried out, and the keys it would not be: a setting that is
// not carried out is refused with the reason, never taken and then silently lost.

#include <cstdint>
#include <string_view>

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

// For the settings file, after `assignment` has been taken into `assigned`: keys that every
// read of the file replaces (usersave, ipsavedaddr, defdirectory) are refused, and so is an
// idnumbr that is no date stamp (the file keeps it in a form that reads back only as one).
Status CheckSettingsFileAssignment(std::string_view assignment, const CParam& assigned);

// For one simulated test (`simulate --set`): keys that the run, the save or the program's own
// settings decide, whatever the test was given.
Status CheckOneTestAssignment(std::string_view assignment);

// `value` is YYYYMMDDhhmmss of a real date and time, or 0 (no program start yet).
bool IsDateStamp(int64_t value);

}  // namespace bv
