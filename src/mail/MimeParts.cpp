#include "mail/MimeParts.h"

#include <algorithm>

#include "core/Ascii.h"
#include "mail/EncodedWords.h"

namespace ql {

std::string GetAttachmentName(const MailBody& part) {
    if (const auto name = FindParameter(part.parameters, "NAME")) return DecodeEncodedWords(*name);
    // The semicolon lets a file name count that stands where the disposition's type belongs.
    const std::string disposition = ';' + part.disposition;
    FieldReader in(disposition);
    const auto parameters = ReadParameters(in);
    return DecodeEncodedWords(FindParameter(parameters, "FILENAME").value_or(part.description));
}

bool IsTextAttachment(const MailBody& part) {
    return !part.description.empty() || StartsWithNoCase(TrimLeft(part.disposition), "ATTACHMENT") ||
           TokenListContains(part.disposition, "FILENAME=") || TokenListContains(part.disposition, "FILENAME*");
}

bool IsHtmlPart(const MailBody& part) {
    return part.type == MailType::Text && part.subtype.starts_with("HTML");
}

bool IsSkippedMimePart(const MailBody& part) {
    constexpr std::pair<MailType, std::string_view> kSkipped[] = {{MailType::Message, "DELIVERY-STATUS"},
                                                                  {MailType::Application, "MS-TNEF"},
                                                                  {MailType::Application, "APPLEFILE"},
                                                                  {MailType::Application, "X-PKCS7-SIGNATURE"},
                                                                  {MailType::Application, "PGP-SIGNATURE"}};
    return std::ranges::any_of(kSkipped,
                               [&](auto& kind) { return part.type == kind.first && part.subtype == kind.second; });
}

std::string_view TrimTrailingNonGraphic(std::string_view text) {
    // No trail byte of any code page is among these.
    while (text.size() > 1 && (text.back() == ' ' || IsControl(text.back()))) text.remove_suffix(1);
    return text;
}

bool TokenListContains(std::string_view list, std::string_view prefix) {
    return std::ranges::any_of(Split(list, " \t\r\n;\""),
                               [prefix](std::string_view token) { return StartsWithNoCase(token, prefix); });
}

}  // namespace ql
