// The categories that a URL can be filed under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ql {

/// A set of categories, as the two words that are stored: the category at position i is bit i of the first.
struct UrlCategories {
    uint32_t category1 = 0;
    uint32_t category2 = 0;

    bool Any() const { return (category1 | category2) != 0; }
    bool Intersects(UrlCategories other) const {
        return ((category1 & other.category1) | (category2 & other.category2)) != 0;
    }
    bool operator==(const UrlCategories&) const = default;
};

inline constexpr size_t kUrlCategoryCount = 27;

std::string UrlCategoryName(size_t position);

}  // namespace ql
