#include "rules/urls/UrlText.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/Format.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr size_t kMaxPath = 255;

std::string_view CutPath(std::string_view path) {
    return path.size() <= kMaxPath ? path : path.substr(0, path.rfind('/', kMaxPath - 1) + 1);
}

}  // namespace

std::optional<SiteAndPath> SplitUrl(std::string_view url) {
    std::string text(url);
    std::ranges::replace(text, '\\', '/');

    std::string_view rest = text;
    // Only the first slashes can end a scheme; later ones belong to the path.
    const size_t firstSlash = rest.find('/');
    const bool hasScheme = firstSlash != std::string_view::npos && rest.substr(firstSlash).starts_with("//") &&
                           (firstSlash == 0 || rest[firstSlash - 1] == ':');
    if (hasScheme) rest.remove_prefix(firstSlash + 2);

    const size_t pathStart = rest.find('/');
    const std::string_view site = SplitOnce(rest.substr(0, pathStart), ':').first;
    if (site.empty()) return std::nullopt;
    const std::string_view path = pathStart == std::string_view::npos ? "/" : CutPath(rest.substr(pathStart));
    return SiteAndPath{std::string(site), std::string(path)};
}

std::string FormatRatingLevels(const CRatingLevels& levels) {
    std::string text;
    for (const std::vector<RatingEntry>& entries : levels.systems) {
        text += Format("%08X", entries.size());
        for (const RatingEntry entry : entries) text += Format("%02X%02X", entry.category, entry.level);
    }
    return text;
}

std::optional<CRatingLevels> ParseRatingLevels(std::string_view text) {
    const std::optional<ByteBuffer> bytes = FromHex(text);
    if (!bytes) return std::nullopt;

    CRatingLevels levels;
    ByteReader in(*bytes);
    for (std::vector<RatingEntry>& entries : levels.systems) {
        if (in.AtEnd()) break;
        const uint32_t count = in.U32BE();
        if (in.Overrun() || count > in.Remaining() / sizeof(RatingEntry)) return std::nullopt;
        while (entries.size() < count) entries.push_back(in.Read<RatingEntry>());
    }
    return levels;
}

}  // namespace ql
