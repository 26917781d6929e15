#include "views/mail/MessageWalk.h"

#include "core/Ascii.h"
#include "core/strings/Content.h"
#include "mail/Charset.h"
#include "mail/EncodedWords.h"
#include "mail/MimeParts.h"

namespace ql {
namespace {

bool Begins(std::string_view text, std::string_view prefix) {
    return StartsWithNoCase(TrimLeft(text), prefix);
}

std::string UntitledName(const MailBody& part) {
    std::string name = Str::UntitledAttachment.text;
    if (part.subtype.empty()) return name;
    if (part.type == MailType::Text && part.subtype.starts_with("PLAIN")) return name + ".TXT";
    if (part.type == MailType::Audio || part.type == MailType::Image || part.type == MailType::Video) {
        return name + "." + part.subtype;
    }
    return name + " [" + part.subtype + "]";
}

std::string ShownName(std::string_view name, const MailBody& part, CodePage page) {
    std::string shown = ToDisplayUtf8(TrimTrailingNonGraphic(DecodeEncodedWords(name, page)), page);
    return Trim(shown).empty() ? UntitledName(part) : shown;
}

/// Follows the rules of a reader: which parts are the message's text, and which are files.
class Walker {
public:
    explicit Walker(CodePage page) : m_page(page) {}

    WalkedMessage Walk(const MailBody& body) {
        AddBodyPart(body, 0);
        return std::move(m_walked);
    }

private:
    void AddBodyPart(const MailBody& part, int depth) {
        if (depth > kDeepestWalk) return AddAttachment(part);
        switch (part.type) {
            case MailType::Text:
                return AddTextPart(part);
            case MailType::Multipart:
                return AddMultipart(part, depth);
            case MailType::Message:
                return AddMessagePart(part, depth);
            default:
                return AddAttachment(part);
        }
    }

    void AddNestedPart(const MailBody& part, int depth) {
        if (depth > kDeepestWalk) return AddAttachment(part);
        if (part.opaque) return AddAttachment(part);
        switch (part.type) {
            case MailType::Text:
                return IsListedText(part) ? AddAttachment(part) : AddTextPart(part);
            case MailType::Multipart:
                return AddMultipart(part, depth);
            case MailType::Message:
                return AddMessagePart(part, depth);
            default:
                return part.id.empty() ? AddAttachment(part) : AddCidPart(part);
        }
    }

    static bool IsListedText(const MailBody& part) {
        const bool isEncodedFile = !part.description.empty() && part.encoding != MailEncoding::SevenBit &&
                                   part.encoding != MailEncoding::EightBit &&
                                   part.encoding != MailEncoding::QuotedPrintable;
        return Begins(part.disposition, "ATTACHMENT") || TokenListContains(part.disposition, "FILENAME=") ||
               isEncodedFile;
    }

    void AddMultipart(const MailBody& part, int depth) {
        if (Begins(part.subtype, "ALTERNATIVE")) {
            for (const MailBody& alternative : part.parts) {
                if (alternative.type == MailType::Text && Begins(alternative.subtype, "PLAIN")) {
                    // The plain text stands for the others; what else the alternatives hold is still listed.
                    AddNestedPart(alternative, depth + 1);
                    for (const MailBody& other : part.parts) {
                        if (&other != &alternative) AddHiddenAlternative(other, depth + 1);
                    }
                    return;
                }
            }
        }
        for (const MailBody& nested : part.parts) AddNestedPart(nested, depth + 1);
    }

    /// An alternative that is not shown: its files still are listed.
    void AddHiddenAlternative(const MailBody& part, int depth) {
        if (depth > kDeepestWalk) return;
        if (part.type == MailType::Multipart) {
            for (const MailBody& nested : part.parts) AddHiddenAlternative(nested, depth + 1);
        } else if (part.type != MailType::Text || IsListedText(part)) {
            AddAttachment(part);
        }
    }

    void AddMessagePart(const MailBody& part, int depth) {
        if (Begins(part.disposition, "INLINE")) {
            if (Begins(part.subtype, "DISPOSITION-NOTIFICATION")) return AddTextPart(part);
            if (!part.parts.empty()) return AddBodyPart(part.parts.front(), depth + 1);
        }
        if (IsSkippedMimePart(part)) return;
        const std::string subject = part.envelope ? part.envelope->subject : std::string();
        m_walked.attachments.push_back({ShownName(subject, part, m_page), &part, part.envelope != nullptr});
    }

    void AddTextPart(const MailBody& part) {
        std::optional<std::string> decoded;
        if (part.encoding == MailEncoding::QuotedPrintable) decoded = DecodeQuotedPrintable(part.content);
        if (part.encoding == MailEncoding::Base64) decoded = DecodeBase64(part.content);
        const std::string_view bytes = decoded ? std::string_view(*decoded) : part.content;
        if (bytes.empty()) return;
        const auto converted = DeclaredCharsetToUtf8(bytes, FindParameter(part.parameters, "CHARSET").value_or(""));
        const std::string text = converted ? *converted : ToDisplayUtf8(bytes, m_page);
        const bool isHtml = Begins(part.subtype, "HTML");
        if (!m_walked.hasText) {
            m_walked.plain = m_walked.html = text;
            m_walked.isHtml = isHtml;
        } else {
            if (!m_walked.plain.ends_with("\r\n") && !text.starts_with("\r\n")) m_walked.plain += "\r\n";
            m_walked.plain += text;
            m_walked.html += "<p>" + text;
        }
        m_walked.isHtml = m_walked.isHtml && isHtml;
        m_walked.hasText = true;
    }

    void AddAttachment(const MailBody& part) {
        if (IsSkippedMimePart(part)) return;
        m_walked.attachments.push_back({MakeAttachmentName(part, m_page), &part, false});
    }

    void AddCidPart(const MailBody& part) {
        std::string id = CleanContentId(part.id);
        if (id.empty()) return AddAttachment(part);
        m_walked.cidParts.push_back({std::move(id), {MakeAttachmentName(part, m_page), &part, false}});
    }

    CodePage m_page;
    WalkedMessage m_walked;
};

}  // namespace

std::string MakeAttachmentName(const MailBody& part, CodePage page) {
    return ShownName(GetAttachmentName(part), part, page);
}

std::string CleanContentId(std::string_view id) {
    id = Trim(id);
    if (id.starts_with('<')) id.remove_prefix(1);
    if (id.ends_with('>')) id.remove_suffix(1);
    return std::string(Trim(id));
}

WalkedMessage WalkMessage(const MailBody& body, CodePage page) {
    return Walker(page).Walk(body);
}

}  // namespace ql
