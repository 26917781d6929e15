#include "mail/AttachmentDecoder.h"

#include "mail/BlockEncoding.h"

namespace ql {

std::optional<std::string> DecodeBuffer(MailEncoding encoding, std::string_view text) {
    switch (encoding) {
        case MailEncoding::SevenBit:
        case MailEncoding::EightBit:
        case MailEncoding::Binary:
            return std::string(text);
        case MailEncoding::Base64:
            return DecodeBase64(text);
        case MailEncoding::QuotedPrintable:
            return DecodeQuotedPrintable(text);
        case MailEncoding::Uuencode:
            return DecodeUuencode(text);
        case MailEncoding::Xxencode:
            return DecodeXxencode(text);
        case MailEncoding::Unknown:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> DecodePart(const MailBody& part) {
    if (part.encoding == MailEncoding::Binary && part.subtype == "MAC-BINHEX40") {
        if (auto bytes = DecodeBinHex(part.content)) return bytes;
    }
    return DecodeBuffer(part.encoding, part.content);
}

}  // namespace ql
