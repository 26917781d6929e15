/*
 * Decodes mail content in two ways. DecodeBuffer hands a whole text to the decoder for its
 * encoding, while DecodePartContent, which DecodePart calls for a message body, sends base64
 * through a stricter line reader and tries BinHex on unencoded parts first. Failure is an empty
 * optional, which differs from a decoded but empty string.
 */
#include "mail/AttachmentDecoder.h"

#include "core/Ascii.h"
#include "mail/BlockEncoding.h"
#include "mail/Lines.h"
#include "mail/SixBits.h"

namespace ql {
namespace {

// A character's place is its value: "A" is 0 and "/" is 63.
constexpr SixBitAlphabet kBase64("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

/// The data of a base64 line, and whether its padding ends the part.
struct Base64Line {
    // A view into the line, valid only as long as the caller's text.
    std::string_view digits;
    bool isLast = false;
};

/// A declared part may have blanks after its data, and one or two "=" end it.
std::optional<Base64Line> ReadBase64Line(std::string_view line) {
    line = TrimRight(line, " \t\r");
    // "QUI=" splits into the digits "QUI" and the rest "=", which marks the end. A rest other than
    // one or two "=" disqualifies the whole line, so none of its digits are used.
    const size_t end = std::min(
        line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"), line.size());
    const std::string_view rest = line.substr(end);
    if (rest.empty()) return Base64Line{line};
    if (rest == "=" || rest == "==") return Base64Line{line.substr(0, end), true};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DecodeBuffer(MailEncoding encoding, std::string_view text) {
    switch (encoding) {
        case MailEncoding::SevenBit:
        case MailEncoding::EightBit:
        case MailEncoding::Binary:
            return std::string(text);
        case MailEncoding::Base64:
            return DecodeBase64Stream(text);
        case MailEncoding::QuotedPrintable:
            return DecodeQuotedPrintableStream(text);
        case MailEncoding::Uuencode:
            return DecodeUuencode(text);
        case MailEncoding::Xxencode:
            return DecodeXxencode(text);
        case MailEncoding::Unknown:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> DecodeBase64Lines(std::string_view content) {
    std::string bytes;
    bytes.reserve(content.size() / 4 * 3);
    // Lives across lines, because a group of four digits may be split by a line break.
    SixBitJoiner joiner;
    bool started = false;
    while (!content.empty()) {
        const std::string_view line = TakeTextLine(content);
        if (TrimRight(line, " \t\r").empty()) continue;
        const auto data = line.starts_with("--") ? std::nullopt : ReadBase64Line(line);
        if (!data) break;
        // Set even when the line is only "=", which gives an empty string rather than nothing.
        started = true;
        for (const char digit : data->digits) joiner.Add(kBase64.ValueOf(digit), bytes);
        if (data->isLast) break;
    }
    return started ? std::optional(std::move(bytes)) : std::nullopt;
}

std::optional<std::string> DecodePartContent(MailEncoding encoding, std::string_view subtype,
                                             std::string_view content) {
    if (IsUnencoded(encoding) && subtype == "MAC-BINHEX40") {
        // If unpacking fails, the content falls through and is returned as it stands.
        if (auto bytes = DecodeBinHex(content)) return bytes;
    }
    if (encoding == MailEncoding::Base64) return DecodeBase64Lines(content);
    return DecodeBuffer(encoding, content);
}

std::optional<std::string> DecodePart(const MailBody& part) {
    return DecodePartContent(part.encoding, part.subtype, part.content);
}

}  // namespace ql
