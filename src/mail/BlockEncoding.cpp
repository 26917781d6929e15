#include "mail/BlockEncoding.h"

#include "core/Ascii.h"
#include "core/text/Search.h"
#include "mail/Lines.h"
#include "mail/SixBits.h"

namespace ql {
namespace {

constexpr size_t kFullLineLength = 61;
constexpr size_t kMostBytesInLine = 60;
constexpr size_t kLongestMarkedUpLine = 255;
constexpr size_t kShortestBinHexLine = 40;
/// Small files and prose can look alike, so lines count only in a run of this many, or before an end line.
constexpr int kConvincingRun = 4;
/// Junk expands 127-fold through BinHex runs.
constexpr size_t kMostBinHexGrowth = size_t{32} << 20;

constexpr SixBitAlphabet kUuencode = [] {
    SixBitAlphabet alphabet("");
    for (int digit = ' '; digit <= 0x7F; ++digit) alphabet.Set(static_cast<char>(digit), (digit - ' ') % 64);
    alphabet.Set('~', 62);  // Gateways to other character sets turn '^' into it.
    return alphabet;
}();
constexpr SixBitAlphabet kXxencode("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
constexpr SixBitAlphabet kBinHex("!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr");

/// How well a line's length agrees with the byte count in its first character.
enum class Fit { None, Overlong, Exact };

Fit FitOf(std::string_view line, const SixBitAlphabet& alphabet) {
    if (line.empty() || alphabet.ValueOf(line[0]) > kMostBytesInLine) return Fit::None;
    const size_t bytes = alphabet.ValueOf(line[0]);
    const size_t padded = 1 + 4 * ((bytes + 2) / 3);
    const size_t unpadded = 1 + (4 * bytes + 2) / 3;
    if (!alphabet.HasAll(line.substr(0, padded))) return Fit::None;
    // Some encoders add a check character.
    if (line.size() == padded || line.size() == padded + 1 || line.size() == unpadded) return Fit::Exact;
    const bool mayBeOverlong = line[0] != 'M' && line[0] != 'h' && line.size() <= kFullLineLength;
    return mayBeOverlong && line.size() > padded ? Fit::Overlong : Fit::None;
}

/// The line without the entities and links that a web page puts into text.
std::string StripHtmlLinks(std::string_view line) {
    constexpr std::pair<std::string_view, std::string_view> kMarkup[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"</a>", ""}};
    std::string plain;
    while (!line.empty()) {
        const auto markup =
            std::ranges::find_if(kMarkup, [&](auto& entry) { return StartsWithNoCase(line, entry.first); });
        const bool opensLink = StartsWithNoCase(line, "<a href=") || StartsWithNoCase(line, "<ahref=");
        if (markup != std::end(kMarkup)) {
            plain += markup->second;
            line.remove_prefix(markup->first.size());
        } else if (opensLink && line.find('>') != std::string_view::npos) {
            line.remove_prefix(line.find('>') + 1);
        } else {
            plain += line.front();
            line.remove_prefix(1);
        }
    }
    return plain;
}

/// The line as its encoder wrote it, undoing what mailers and web pages do; nothing when it is no data. A link that
/// was broken after its "<a" takes the next line off `rest`.
std::optional<std::string> RestoreDataLine(std::string_view line, std::string_view& rest,
                                           const SixBitAlphabet& alphabet) {
    if (FitOf(line, alphabet) == Fit::Exact) return std::string(line);
    if (line.size() > kLongestMarkedUpLine) return std::nullopt;
    std::string joined(line);
    while ((joined.ends_with("<a") || joined.ends_with("<a ")) && !rest.empty() &&
           joined.size() < kLongestMarkedUpLine) {
        joined += TakeTextLine(rest).substr(0, kLongestMarkedUpLine);
    }
    const std::string stripped = StripHtmlLinks(joined);
    for (const std::string& candidate : {stripped, joined, stripped + ' '}) {
        if (FitOf(candidate, alphabet) != Fit::None) return candidate;
    }
    return std::nullopt;
}

void AppendDataLine(std::string_view line, const SixBitAlphabet& alphabet, std::string& out) {
    const size_t end = out.size() + alphabet.ValueOf(line[0]);
    SixBitJoiner joiner;
    for (size_t at = 1; at < line.size() && out.size() < end; ++at) joiner.Add(alphabet.ValueOf(line[at]), out);
}

bool IsCutLine(std::string_view line) {
    return FindKeyword(line, "CUT HERE", kAnyCase).has_value();
}

/// Holds decoded lines back until enough of them in a row show that they are data.
class Run {
public:
    std::string& NextLine() {
        if (m_lines >= kConvincingRun) Keep();
        ++m_lines;
        return m_bytes;
    }

    void Break() {
        if (m_lines >= kConvincingRun) Keep();
        m_bytes.resize(m_kept.value_or(0));
        m_lines = 0;
    }

    std::optional<std::string> Finish(bool endSeen) {
        if (endSeen && m_lines > 0) Keep();
        Break();
        return m_kept ? std::optional(std::move(m_bytes)) : std::nullopt;
    }

private:
    void Keep() { m_kept = m_bytes.size(); }

    std::string m_bytes;
    std::optional<size_t> m_kept;
    int64_t m_lines = 0;
};

std::optional<std::string> DecodeCountedLines(std::string_view text, const SixBitAlphabet& alphabet) {
    Run run;
    while (!text.empty()) {
        const std::string_view line = TakeTextLine(text);
        if (line.empty()) continue;
        if (IsBlockEndLine(line)) return run.Finish(true);
        const bool isFrame = IsBlockBeginLine(line) || (FitOf(line, alphabet) != Fit::Exact && IsCutLine(line));
        if (const auto data = isFrame ? std::nullopt : RestoreDataLine(line, text, alphabet)) {
            AppendDataLine(*data, alphabet, run.NextLine());
        } else {
            run.Break();
        }
    }
    return run.Finish(false);
}

/// 0x90 and a count repeat the byte before them; 0x90 and 0 is 0x90 itself.
std::optional<std::string> ExpandBinHexRuns(std::string_view packed) {
    constexpr char kMarker = '\x90';
    std::string bytes;
    for (size_t at = 0; at < packed.size(); ++at) {
        if (packed[at] != kMarker) {
            bytes += packed[at];
        } else if (++at < packed.size()) {
            const auto count = static_cast<uint8_t>(packed[at]);
            if (count == 0) bytes += kMarker;
            if (count > 0 && !bytes.empty()) bytes.append(count - 1U, bytes.back());
        }
        if (bytes.size() > packed.size() + kMostBinHexGrowth) return std::nullopt;
    }
    return bytes;
}

}  // namespace

bool IsBlockBeginLine(std::string_view line) {
    return StartsWithNoCase(line, "begin ") || StartsWithNoCase(line, "<pre>begin");
}

bool IsBlockEndLine(std::string_view line) {
    // A file's last data line may begin with the same three letters.
    return StartsWithNoCase(line, "end") && (line[0] == 'e' || FitOf(line, kUuencode) != Fit::Exact) &&
           FitOf(line, kXxencode) != Fit::Exact;
}

std::optional<std::string> DecodeUuencode(std::string_view text) {
    return DecodeCountedLines(text, kUuencode);
}

std::optional<std::string> DecodeXxencode(std::string_view text) {
    return DecodeCountedLines(text, kXxencode);
}

std::optional<std::string> DecodeBinHex(std::string_view text) {
    Run run;
    SixBitJoiner joiner;
    bool opened = false;
    bool closed = false;
    while (!text.empty() && !closed) {
        std::string_view line = TrimRight(TakeTextLine(text));
        if (line.empty() || (!opened && !line.starts_with(':'))) continue;
        const size_t length = line.size();
        if (!opened) line.remove_prefix(1);
        const bool closes = line.ends_with(':');
        if (closes) line.remove_suffix(1);
        if (!kBinHex.HasAll(line) || (!closes && length < kShortestBinHexLine)) {
            run.Break();
            continue;
        }
        std::string& packed = run.NextLine();
        for (const char digit : line) joiner.Add(kBinHex.ValueOf(digit), packed);
        opened = true;
        closed = closes;
    }
    const auto packed = run.Finish(closed);
    return packed ? ExpandBinHexRuns(*packed) : std::nullopt;
}

std::optional<MailEncoding> DetectBlockEncoding(std::string_view block) {
    TakeTextLine(block);
    const std::string_view line = TakeTextLine(block);
    const Fit uu = FitOf(line, kUuencode);
    const Fit xx = FitOf(line, kXxencode);
    const bool isDoubtful = uu == Fit::Overlong || (uu == Fit::Exact && line[0] >= 'a');
    const bool isProse = isDoubtful && line.find(' ') != std::string_view::npos;
    if (uu != Fit::None && uu >= xx && !isProse) return MailEncoding::Uuencode;
    return xx != Fit::None && !isProse ? std::optional(MailEncoding::Xxencode) : std::nullopt;
}

}  // namespace ql
