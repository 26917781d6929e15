#include "rules/RatingList.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/Format.h"
#include "mail/PicsLabels.h"

namespace ql {
namespace {

// Empty at the end of the text too, which ends a list just as an empty line does.
std::string_view TakeLine(std::string_view& text) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return Trim(line);
}

uint8_t ReadLevel(std::string_view line) {
    int level = 0;
    std::from_chars(line.data(), line.data() + line.size(), level);
    return static_cast<uint8_t>(level);
}

void SortByCategory(std::vector<RatingEntry>& entries) {
    std::ranges::stable_sort(entries, {}, &RatingEntry::category);
}

bool ReadEntries(std::string_view& text, size_t system, std::vector<RatingEntry>& entries) {
    for (std::string_view name = TakeLine(text); !name.empty(); name = TakeLine(text)) {
        const auto category = system == CRatingLevels::kRsaci ? RsaciCategoryIndex(name.front()) : SafeSurfLevel(name);
        if (!category) return false;
        const std::string_view level = TakeLine(text);
        if (level.empty()) break;
        if (entries.size() < kMaxRatingEntries) entries.push_back({*category, ReadLevel(level)});
    }
    SortByCategory(entries);
    return true;
}

}  // namespace

std::optional<CRatingLevels> ParseRatingList(std::string_view text) {
    CRatingLevels levels;
    for (std::string_view line = TakeLine(text); !line.empty(); line = TakeLine(text)) {
        const auto system = static_cast<size_t>(line.front() - '0');
        if (system >= levels.systems.size() || !levels.systems[system].empty()) return std::nullopt;
        if (!ReadEntries(text, system, levels.systems[system])) return std::nullopt;
    }
    return levels;
}

std::string FormatRatingList(const CRatingLevels& levels) {
    constexpr std::string_view kRsaciLetters = "nsvl";
    std::string text;
    for (size_t system = 0; system < levels.systems.size(); ++system) {
        if (levels.systems[system].empty()) continue;
        text += Format("%d\n", system);
        for (const auto [category, level] : levels.systems[system]) {
            text += system == CRatingLevels::kRsaci ? Format("%c\n%d\n", kRsaciLetters.at(category), level)
                                                    : Format("SS~~%03X\n%d\n", category, level);
        }
        text += '\n';
    }
    return text;
}

void MergeRatingLevels(CRatingLevels& merged, const CRatingLevels& levels) {
    for (size_t system = 0; system < merged.systems.size(); ++system) {
        std::vector<RatingEntry>& entries = merged.systems[system];
        for (const RatingEntry entry : levels.systems[system]) {
            const auto present = std::ranges::find(entries, entry.category, &RatingEntry::category);
            if (present != entries.end()) {
                present->level = std::min(present->level, entry.level);
            } else if (entries.size() < kMaxRatingEntries) {
                entries.push_back(entry);
            }
        }
        SortByCategory(entries);
    }
}

}  // namespace ql
