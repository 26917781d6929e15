// The string table: texts that have a name and a number. Each area keeps its entries in core/strings/.
#pragma once

#include <string>
#include <string_view>

#include "core/Format.h"

namespace ql {

struct StringEntry {
    int id;
    const char* text;
};

inline std::string Text(const StringEntry& entry) {
    return entry.text;
}

/// The entry as a printf format.
template <class First, class... Rest>
std::string Text(const StringEntry& entry, const First& first, const Rest&... rest) {
    return Format(entry.text, first, rest...);
}

}  // namespace ql
