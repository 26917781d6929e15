#include "views/content/HtmlPage.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "core/Ascii.h"
#include "core/text/CodePage.h"
#include "core/text/Search.h"
#include "core/text/Utf8.h"

namespace ql {
namespace {

constexpr std::string_view kFallbackCharset = "WINDOWS-1252";
constexpr size_t kMetaSearchLength = 4096;

/// The elements that the renderer nests in boxes; others may stay unclosed without harm.
constexpr std::array<std::string_view, 14> kNestingElements{
    "table", "tr", "td", "th", "div", "ul", "ol", "dl", "blockquote", "center", "tbody", "thead", "li", "span"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<size_t> FindAnyCase(std::string_view text, std::string_view pattern, size_t from = 0) {
    if (from > text.size()) return std::nullopt;
    const std::optional<size_t> found = FindKeyword(text.substr(from), pattern, kAnyCase);
    return found ? std::optional(*found + from) : std::nullopt;
}

/// The value of a head field, without the blanks around it.
std::string_view FieldValue(std::string_view head, std::string_view name) {
    for (size_t start = 0; start < head.size();) {
        size_t end = head.find('\n', start);
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(start, end - start);
        start = end + 1;
        if (line.size() <= name.size() || Lower(line.substr(0, name.size())) != name) continue;
        line.remove_prefix(name.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        return line;
    }
    return {};
}

/// The charset parameter of a content type or of a meta element's content.
std::string CharsetParameter(std::string_view text) {
    const std::optional<size_t> at = FindAnyCase(text, "charset=");
    if (!at) return {};
    std::string_view value = text.substr(*at + 8);
    while (!value.empty() && (value.front() == '"' || value.front() == '\'' || value.front() == ' ')) {
        value.remove_prefix(1);
    }
    const size_t end = value.find_first_of("\"'; >\t\r\n/");
    value = value.substr(0, end);
    // Only the letters of a character set's name reach iconv, which would take "//" as options.
    const bool isName = !value.empty() && value.size() < 40 && std::ranges::all_of(value, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
    });
    return isName ? std::string(value) : std::string();
}

std::string MetaCharset(std::string_view markup) {
    const std::string_view start = markup.substr(0, kMetaSearchLength);
    for (std::optional<size_t> meta = FindAnyCase(start, "<meta"); meta;
         meta = FindAnyCase(start, "<meta", *meta + 5)) {
        const size_t end = std::min(start.find('>', *meta), start.size());
        if (std::string charset = CharsetParameter(start.substr(*meta, end - *meta)); !charset.empty()) return charset;
    }
    return {};
}

bool StartsElement(std::string_view markup, size_t at, std::string_view name) {
    const size_t after = at + 1 + name.size();
    if (after > markup.size() || Lower(markup.substr(at + 1, name.size())) != name) return false;
    return after == markup.size() || std::isspace(static_cast<unsigned char>(markup[after])) || markup[after] == '>' ||
           markup[after] == '/';
}

/// From `<html` with or without attributes, else from the first graphic character; up to the first `</html>`.
std::optional<std::string_view> MarkupOf(std::string_view body) {
    std::optional<size_t> start;
    for (std::optional<size_t> found = FindAnyCase(body, "<html"); found;
         found = FindAnyCase(body, "<html", *found + 1)) {
        if (StartsElement(body, *found, "html")) {
            start = found;
            break;
        }
    }
    if (!start) {
        const auto graphic = std::ranges::find_if(body, [](unsigned char c) { return std::isgraph(c); });
        if (graphic == body.end()) return std::nullopt;
        start = static_cast<size_t>(graphic - body.begin());
    }
    std::string_view markup = body.substr(*start);
    if (const std::optional<size_t> end = FindAnyCase(markup, "</html>")) markup = markup.substr(0, *end + 7);
    return markup;
}

bool NestsDeeperThan(std::string_view markup, int limit) {
    int depth = 0;
    for (size_t at = markup.find('<'); at != std::string_view::npos; at = markup.find('<', at + 1)) {
        const bool closes = at + 1 < markup.size() && markup[at + 1] == '/';
        const size_t nameAt = closes ? at + 1 : at;
        const bool nests = std::ranges::any_of(
            kNestingElements, [&](std::string_view name) { return StartsElement(markup, nameAt, name); });
        if (!nests) continue;
        depth = closes ? std::max(0, depth - 1) : depth + 1;
        if (depth > limit) return true;
    }
    return false;
}

// Nothing when the data is broken or would inflate past `largest`.
std::optional<std::string> InflatePage(std::string_view data, size_t largest) {
    // Automatic detection takes gzip and zlib streams; some servers send deflate without the zlib frame.
    for (const int windowBits : {MAX_WBITS + 32, -MAX_WBITS}) {
        z_stream stream{};
        if (inflateInit2(&stream, windowBits) != Z_OK) return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
        std::string out;
        int result = Z_OK;
        std::array<char, 64 << 10> block;
        while (result == Z_OK && out.size() <= largest) {
            stream.next_out = reinterpret_cast<Bytef*>(block.data());
            stream.avail_out = block.size();
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(block.data(), block.size() - stream.avail_out);
            if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut short: keep what came
        }
        const bool started = stream.total_in > 0 && result != Z_DATA_ERROR;
        inflateEnd(&stream);
        if (out.size() > largest) return std::nullopt;
        if (result == Z_STREAM_END || (started && !out.empty())) return out;
    }
    return std::nullopt;
}

HtmlPage MakePage(std::string_view contentType, std::string_view coding, std::string_view body,
                  const PageLimits& limits) {
    const std::string type = Lower(contentType);
    if (type.find("text/html") != 0) return {PageFault::NotHtml};
    std::optional<std::string> inflated;
    const std::string codingName = Lower(coding);
    if (codingName == "gzip" || codingName == "x-gzip" || codingName == "deflate") {
        inflated = InflatePage(body, limits.largestPage);
        if (!inflated) return {PageFault::BrokenCoding};
        body = *inflated;
    } else if (!codingName.empty() && codingName != "identity") {
        return {PageFault::UnknownCoding};
    }
    const std::optional<std::string_view> markup = MarkupOf(body);
    if (!markup) return {PageFault::NotHtml};
    if (markup->size() > limits.largestPage) return {PageFault::TooLarge};
    if (NestsDeeperThan(*markup, limits.deepestNesting)) return {PageFault::TooDeep};
    HtmlPage page{.markup = std::string(*markup), .charset = CharsetParameter(contentType)};
    if (page.charset.empty()) page.charset = MetaCharset(page.markup);
    return page;
}

}  // namespace

HtmlPage SplitHttpResponse(std::string_view reply, const PageLimits& limits) {
    size_t headEnd = reply.find("\r\n\r\n");
    size_t bodyStart = headEnd + 4;
    if (headEnd == std::string_view::npos) {
        headEnd = reply.find("\n\n");
        bodyStart = headEnd + 2;
    }
    if (headEnd == std::string_view::npos) return {PageFault::NotHtml};
    const std::string_view head = reply.substr(0, headEnd + 1);
    return MakePage(FieldValue(head, "content-type:"), FieldValue(head, "content-encoding:"), reply.substr(bodyStart),
                    limits);
}

HtmlPage PageOfDocument(std::string contentType, std::string body, const PageLimits& limits) {
    return MakePage(contentType, {}, body, limits);
}

std::string DecodePage(const HtmlPage& page, const std::string& chosenCharset) {
    for (const std::string& charset : {chosenCharset, page.charset}) {
        if (charset.empty()) continue;
        if (std::optional<std::string> text = CharsetToUtf8(page.markup, charset, Unconvertible::Replace))
            return std::move(*text);
    }
    if (IsUtf8(page.markup)) return page.markup;
    return CharsetToUtf8(page.markup, kFallbackCharset, Unconvertible::Replace).value_or(page.markup);
}

}  // namespace ql
