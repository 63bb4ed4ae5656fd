#pragma once
// Settings keys whose values a test may raise freely: 32-bit whole numbers without a cap or a
// load rule (nscan, ncrcol, icolset, iflashwidthN, ilangge), other than those named.

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "params/ParamKeys.h"

namespace bv::testing_support {

inline std::vector<const ParamKey*> PlainIntKeys(size_t count, std::initializer_list<std::string_view> except = {}) {
    std::vector<const ParamKey*> keys;
    for (const ParamGroup& group : SettingsGroups()) {
        for (const ParamKey& key : group.keys) {
            const std::string name(key.key);
            if (key.type != KeyType::Int || !std::holds_alternative<int32_t CParam::*>(key.field)) continue;
            bool skip = name == "nscan" || name == "ncrcol" || name == "icolset" || name == "ilangge" ||
                        name.rfind("iflashwidth", 0) == 0;
            for (std::string_view e : except) skip |= name == e;
            if (!skip && keys.size() < count) keys.push_back(&key);
        }
    }
    return keys;
}

}  // namespace bv::testing_support
