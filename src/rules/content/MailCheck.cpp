#include "rules/content/MailCheck.h"

#include <algorithm>

#include "core/Trace.h"
#include "core/strings/Content.h"
#include "core/text/CodePage.h"
#include "core/text/Search.h"
#include "engines/ActiveContent.h"
#include "engines/OemsDll.h"
#include "mail/AttachmentDecoder.h"
#include "mail/MimeParts.h"

namespace ql {
namespace {

constexpr ptrdiff_t kLongestHarmlessName = 130;
/// How often the decoded content of a part is searched for further parts.
constexpr int kDeepestDecoding = 4;
constexpr size_t kMostTracedFailures = 3;

using Finding = std::optional<MailFinding>;

ptrdiff_t CountCharacters(std::string_view name) {
    return std::ranges::count_if(ToDisplayUtf8(name), [](char byte) { return (byte & 0xC0) != 0x80; });
}

class PartChecker {
public:
    PartChecker(const MailCheckOptions& options, COemsDll& engines) : m_options(options), m_engines(engines) {}

    Finding CheckPart(const MailBody& part, int decodings) {
        if (!part.parts.empty()) return CheckParts(part, decodings);

        const std::string name = GetAttachmentName(part);
        const bool isAttachment = part.type != MailType::Text || IsTextAttachment(part) || !name.empty();
        if (isAttachment && !IsSkippedMimePart(part)) {
            if (auto finding = CheckAttachmentName(name)) return finding;
        }
        // What cannot be decoded is checked as it stands.
        const auto decoded = DecodePart(part);
        const std::string_view content = decoded ? *decoded : part.content;
        if (part.opaque) NoteFailure(name, "the message has too many parts");
        if (isAttachment) {
            if (auto finding = CheckAttachment(name, content)) return finding;
        }
        if (IsHtmlPart(part)) {
            if (auto finding = CheckHtml(content)) return finding;
        }
        return decoded ? CheckHiddenParts(part, name, content, decodings) : std::nullopt;
    }

private:
    bool Wants(uint32_t flags) const { return (m_options.words.flags & flags) != 0; }

    Finding CheckParts(const MailBody& body, int decodings) {
        // An HTML text that was split at its encoded blocks is still one page.
        if (body.type == MailType::Multipart && body.subtype.starts_with("HTML")) {
            if (auto finding = CheckHtml(body.content)) return finding;
        }
        for (const MailBody& part : body.parts) {
            if (auto finding = CheckPart(part, decodings)) return finding;
        }
        return std::nullopt;
    }

    /// Parts and encoded blocks that show only once the content is decoded.
    Finding CheckHiddenParts(const MailBody& part, std::string_view name, std::string_view content, int decodings) {
        if (part.type > MailType::Message) return std::nullopt;
        const MailBody inner = ParseDecodedPart(part, content);
        if (inner.parts.empty()) return std::nullopt;
        if (decodings < kDeepestDecoding) return CheckParts(inner, decodings + 1);
        NoteFailure(name, "it is encoded too many times over");
        return std::nullopt;
    }

    Finding CheckAttachmentName(const std::string& name) const {
        if (!Wants(MailCheckFlag::kLongNames) || CountCharacters(name) <= kLongestHarmlessName) return std::nullopt;
        return MailFinding{MailFinding::Kind::LongName, name};
    }

    Finding CheckAttachment(std::string_view name, std::string_view content) {
        if (!Wants(MailCheckFlag::kViruses) || content.empty()) return std::nullopt;
        const VirusScanResult result = m_engines.AvScan(content, m_options.unpackArchives);
        if (result.verdict == VirusScanResult::Verdict::Failed) NoteFailure(name, result.text);
        if (result.verdict != VirusScanResult::Verdict::Infected) return std::nullopt;
        return MailFinding{MailFinding::Kind::Virus, result.text};
    }

    Finding CheckHtml(std::string_view page) const {
        if (!Wants(~(MailCheckFlag::kViruses | MailCheckFlag::kLongNames))) return std::nullopt;
        ContentCheckResult request = UnpackContentFlags(m_options.words);
        // Mail holds no class files, so any question about applets is one about references to them.
        if (request.kind == ContentCheckKind::AppletBehaviour) request.kind = ContentCheckKind::Applet;
        auto found = FindActiveContent(request, page);
        if (request.kind == ContentCheckKind::Applet && FindKeyword(page, "</applet>", kAnyCase)) {
            found = found.value_or(ContentCheckResult{});
            found->kind = ContentCheckKind::Applet;
        }
        if (!found) return std::nullopt;
        return MailFinding{.kind = MailFinding::Kind::ActiveContent, .content = PackContentFlags(*found)};
    }

    void NoteFailure(std::string_view name, std::string_view reason) {
        if (++m_failures > kMostTracedFailures) return;
        const std::string shown =
            name.empty() ? Text(Str::UntitledAttachment) : std::string(TrimTrailingNonGraphic(name));
        TraceWrite("VirusCheck: the attachment \"%.130s\" was not fully checked: %s", shown, reason);
    }

    const MailCheckOptions& m_options;
    COemsDll& m_engines;
    size_t m_failures = 0;
};

}  // namespace

std::optional<MailFinding> CheckMessage(const MailMessage& message, const MailCheckOptions& options,
                                        COemsDll& engines) {
    return PartChecker(options, engines).CheckPart(message.body, 0);
}

}  // namespace ql
