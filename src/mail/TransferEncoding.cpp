#include "mail/TransferEncoding.h"

#include <optional>

#include "core/Ascii.h"
#include "mail/Lines.h"
#include "mail/SixBits.h"

namespace ql {
namespace {

constexpr SixBitAlphabet kBase64("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

/// In the order of MailEncoding.
constexpr std::string_view kEncodingNames[][2] = {{"7BIT", "X_7BIT"},
                                                  {"8BIT", "X_8BIT"},
                                                  {"BINARY", "X_BINARY"},
                                                  {"BASE64", "X_BASE64"},
                                                  {"QUOTED-PRINTABLE", "X_QUOTED-PRINTABLE"},
                                                  {"X-UUENCODE", "UUENCODE"},
                                                  {"X-XXENCODE", "XXENCODE"}};

/// Whether what follows padding is another piece of base64, as some mailers join them.
bool MoreBase64Follows(std::string_view text) {
    const size_t start = std::min(text.find_first_not_of("= \t\r\n"), text.size());
    const std::string_view piece = text.substr(start, text.find_first_of("=\r\n", start) - start);
    return !piece.empty() && kBase64.HasAll(piece);
}

std::optional<uint8_t> HexPairAt(std::string_view text, size_t offset) {
    const std::string_view digits = text.substr(offset, 2);
    return digits.size() == 2 ? ParseNumber<uint8_t>(digits, 16) : std::nullopt;
}

}  // namespace

MailEncoding EncodingOfName(std::string_view name) {
    for (size_t index = 0; index < std::size(kEncodingNames); ++index) {
        for (const std::string_view known : kEncodingNames[index]) {
            if (EqualsNoCase(name, known)) return static_cast<MailEncoding>(index);
        }
    }
    return MailEncoding::Unknown;
}

std::string DecodeBase64Stream(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    SixBitJoiner joiner;
    for (size_t at = 0; at < text.size(); ++at) {
        if (kBase64.Has(text[at])) {
            joiner.Add(kBase64.ValueOf(text[at]), bytes);
        } else if (text[at] == '=' && joiner.AwaitsPadding()) {
            if (!MoreBase64Follows(text.substr(at))) break;
            joiner = {};
        }
    }
    return bytes;
}

std::string DecodeHexEscapes(std::string_view text, char escape) {
    std::string bytes;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = text[at] == escape ? HexPairAt(text, at + 1) : std::nullopt;
        bytes += byte ? static_cast<char>(*byte) : text[at];
        if (byte) at += 2;
    }
    return bytes;
}

std::string DecodeQuotedPrintableStream(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        const std::string_view start = text;
        std::string_view line = TakeTextLine(text);
        const std::string_view lineEnd = TextBefore(start, text).substr(line.size());
        line = TrimRight(line, " \t");
        const bool isSoftBreak = line.ends_with('=');
        if (isSoftBreak) line.remove_suffix(1);
        bytes += DecodeHexEscapes(line, '=');
        if (!isSoftBreak) bytes += lineEnd;
    }
    return bytes;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    SixBitJoiner joiner;
    int inGroup = 0;  // values of the current group of four
    bool awaitsSecondPad = false;
    const auto endGroup = [&] {
        inGroup = 0;
        joiner = {};
    };
    for (const char digit : text) {
        if (kBase64.Has(digit)) {
            if (awaitsSecondPad) return std::nullopt;
            joiner.Add(kBase64.ValueOf(digit), bytes);
            inGroup = (inGroup + 1) % 4;
        } else if (digit != '=') {
            continue;
        } else if (awaitsSecondPad) {
            awaitsSecondPad = false;
            endGroup();
        } else if (inGroup == 2) {
            awaitsSecondPad = true;
        } else if (inGroup == 3) {
            endGroup();
        } else {
            return std::nullopt;
        }
    }
    if (awaitsSecondPad) return std::nullopt;
    return bytes;
}

std::optional<std::string> DecodeQuotedPrintable(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '=') {
            bytes += text[at];
        } else if (const auto byte = HexPairAt(text, at + 1)) {
            bytes += static_cast<char>(*byte);
            at += 2;
        } else {
            // A soft line break, after which the line goes on without its line end.
            const size_t end = std::min(text.find_first_not_of(" \t", at + 1), text.size());
            const std::string_view lineEnd = text.substr(end, 2);
            if (lineEnd.empty()) break;
            if (lineEnd.front() == '\n' || lineEnd == "\r") {
                at = end;
            } else if (lineEnd == "\r\n") {
                at = end + 1;
            } else {
                return std::nullopt;
            }
        }
    }
    return bytes;
}

}  // namespace ql
