#include "mail/PicsLabels.h"

#include <algorithm>
#include <charconv>

#include "core/Ascii.h"
#include "core/text/Search.h"

namespace ql {
namespace {

constexpr std::string_view kRsaciLetters = "nsvl";
constexpr std::string_view kSafeSurfPrefix = "SS~~";
constexpr size_t kSafeSurfNameLength = 7;
constexpr size_t kMostSafeSurfEntries = 64;
constexpr size_t kShortestLabel = 8;

/// Drops the text up to the end of the marker; false when there is none.
bool SkipPast(std::string_view& text, std::string_view marker, SearchOptions options = kAnyCase) {
    const auto found = FindKeyword(text, marker, options);
    if (found) text.remove_prefix(*found + marker.size());
    return found.has_value();
}

std::vector<RatingEntry> ReadRsaci(std::string_view label) {
    std::vector<RatingEntry> entries;
    size_t levels = 0;
    for (const char c : label) {
        if (RsaciCategoryIndex(c) == entries.size()) {
            entries.push_back({.category = static_cast<uint8_t>(entries.size())});
        } else if (c >= '0' && c <= '4' && !entries.empty()) {
            entries.back().level = static_cast<uint8_t>(c - '0');
            ++levels;
        }
    }
    const bool allSet =
        std::ranges::none_of(entries, [](RatingEntry entry) { return entry.level == RatingEntry().level; });
    if (entries.size() != kRsaciLetters.size() || levels != entries.size() || !allSet) return {};
    return entries;
}

std::vector<RatingEntry> ReadSafeSurf(std::string_view label) {
    std::vector<RatingEntry> entries;
    while (entries.size() < kMostSafeSurfEntries) {
        const auto found = FindKeyword(label, kSafeSurfPrefix, kWholeWordAnyCase);
        if (!found) break;
        const uint8_t category =
            SafeSurfLevel(label.substr(*found, kSafeSurfNameLength)).value_or(RatingEntry().category);
        label = TrimLeft(label.substr(std::min(*found + kSafeSurfNameLength, label.size())));
        if (label.empty() || !IsDigit(label[0])) return {};
        entries.push_back({category, static_cast<uint8_t>(label[0] - '0')});
        label.remove_prefix(1);
    }
    return entries;
}

bool Fill(std::vector<RatingEntry>& system, std::vector<RatingEntry> entries) {
    if (!system.empty() || entries.empty()) return false;
    system = std::move(entries);
    return true;
}

}  // namespace

std::optional<uint8_t> RsaciCategoryIndex(char letter) {
    const size_t index = kRsaciLetters.find(ToLower(letter));
    return index == std::string_view::npos ? std::nullopt : std::optional(static_cast<uint8_t>(index));
}

std::optional<uint8_t> SafeSurfLevel(std::string_view text) {
    if (!StartsWithNoCase(text, kSafeSurfPrefix)) return std::nullopt;
    text.remove_prefix(kSafeSurfPrefix.size());
    uint32_t number = 0;
    if (std::from_chars(text.begin(), text.end(), number, 16).ec != std::errc()) return std::nullopt;
    return static_cast<uint8_t>(number);
}

bool ParsePicsLabel(std::string_view label, CRatingLevels& levels) {
    if (label.size() < kShortestLabel) return false;
    const bool rsaci = Fill(levels.systems[CRatingLevels::kRsaci], ReadRsaci(label));
    const bool safeSurf = Fill(levels.systems[CRatingLevels::kSafeSurf], ReadSafeSurf(label));
    return rsaci || safeSurf;
}

bool ParsePicsLabels(std::string_view page, CRatingLevels& levels) {
    if (!SkipPast(page, "<head>")) return false;
    std::string_view head = page.substr(0, FindKeyword(page, "</HEAD", kAnyCase).value_or(0));
    bool filled = false;
    while (SkipPast(head, "<META http-equiv=")) {
        if (!StartsWithNoCase(head, "\"PICS-Label\"") && !StartsWithNoCase(head, "PICS-Label")) continue;
        if (!SkipPast(head, "(PICS-", kWholeWordAnyCase)) break;
        const std::string_view opened = head.substr(0, head.find(')'));
        if (opened.size() == head.size()) break;
        if (const size_t start = opened.rfind('('); start != std::string_view::npos) {
            filled |= ParsePicsLabel(opened.substr(start + 1), levels);
        }
        head.remove_prefix(opened.size());
    }
    return filled;
}

}  // namespace ql
