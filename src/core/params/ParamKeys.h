#pragma once
// The table of settings keys: one entry per key, in settings-file order, grouped under the
// comment lines the file carries. It drives the settings file in both directions and every
// listing of the parameters by name.

#include <span>
#include <string_view>
#include <variant>

#include "params/Param.h"

namespace bv {

enum class KeyType { Int, Lng, Ulg, Llg, Flt, Dbl, Bol, Chr };

using FieldPtr = std::variant<int32_t CParam::*, uint32_t CParam::*, int64_t CParam::*, float CParam::*,
                              double CParam::*, uint8_t CParam::*, std::string CParam::*>;

struct ParamKey {
    std::string_view key;
    KeyType type;
    FieldPtr field;
    int capacity = 0;  // Chr only: bytes on disk, NUL included
};

struct ParamGroup {
    std::string_view comment;
    std::span<const ParamKey> keys;
    // False for settings that measurement files do not carry in their parameter block.
    bool inDocument = true;
};

std::span<const ParamGroup> SettingsGroups();

// The fields without a settings-file key that listings of a document show by name.
std::span<const ParamKey> UnkeyedParamFields();

// A key of the settings file by its exact name, or nullptr.
const ParamKey* FindSettingsKey(std::string_view name);

}  // namespace bv
