#include "mail/MailMessage.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/text/Search.h"
#include "mail/BlockEncoding.h"
#include "mail/Lines.h"
#include "mail/MailHeader.h"
#include "mail/MimeParts.h"

namespace ql {
namespace {

constexpr int kDeepestNesting = 32;
constexpr size_t kMostParts = 10000;

const MailParameter kAsciiCharset{"CHARSET", "US-ASCII"};

std::string_view WithoutStatusLine(std::string_view text) {
    if (text.starts_with("+OK") || text.starts_with("220 ") || text.starts_with("220\r")) TakeTextLine(text);
    return text;
}

/// The message without the framing of the protocol that carried it.
std::string_view Unframe(std::string_view stored) {
    const std::string_view text = WithoutStatusLine(stored);
    const std::string_view lines = WithoutLastLineEnd(text);
    const bool hasDotLine = lines.size() < text.size() && (lines == "." || lines.ends_with("\n."));
    return hasDotLine ? lines.substr(0, lines.size() - 1) : text;
}

/// A text without an empty line is all header when its first line looks like a field, and otherwise all body.
HeaderAndBody SplitMessage(std::string_view text) {
    if (const auto split = SplitAtEmptyLine(text)) return *split;
    const bool isHeader = text.substr(0, text.find('\n')).find(':', 2) != std::string_view::npos;
    return isHeader ? HeaderAndBody{text, text.substr(text.size())} : HeaderAndBody{{}, text};
}

MailBody OpaquePart(std::string_view content) {
    return {.type = MailType::Application,
            .encoding = MailEncoding::Binary,
            .subtype = "OCTET-STREAM",
            .content = content,
            .opaque = true};
}

enum class BoundaryLine { None, Opens, Closes };

BoundaryLine ClassifyBoundaryLine(std::string_view line, std::string_view boundary) {
    if (!line.starts_with("--") || !line.substr(2).starts_with(boundary)) return BoundaryLine::None;
    const std::string_view rest = TrimRight(line.substr(2 + boundary.size()));
    return rest.empty() ? BoundaryLine::Opens : rest == "--" ? BoundaryLine::Closes : BoundaryLine::None;
}

/// Takes what stands before the next boundary line off the text, and that line too. The line end before a boundary
/// belongs to the boundary.
std::string_view TakeUpToBoundary(std::string_view& text, std::string_view boundary) {
    const std::string_view start = text;
    while (!text.empty()) {
        const std::string_view before = TextBefore(start, text);
        const BoundaryLine kind = ClassifyBoundaryLine(TakeTextLine(text), boundary);
        if (kind == BoundaryLine::Closes) text.remove_prefix(text.size());
        if (kind != BoundaryLine::None) return WithoutLastLineEnd(before);
    }
    return start;
}

/// The third word of "begin 644 name", and any after it.
std::string_view FileNameOf(std::string_view beginLine) {
    for (int word = 0; word < 2; ++word) {
        beginLine = TrimLeft(beginLine.substr(std::min(beginLine.find(' '), beginLine.size())));
    }
    return TrimRight(beginLine);
}

/// Takes a uuencoded or xxencoded block off a text that begins with one, else just the first line.
std::optional<MailBody> TakeBlockOrLine(std::string_view& text) {
    const std::string_view start = text;
    const std::string_view line = TakeTextLine(text);
    if (!IsBlockBeginLine(line) || FindKeyword(line, "CUT HERE", kAnyCase)) return std::nullopt;
    const auto encoding = DetectBlockEncoding(start);
    if (!encoding) return std::nullopt;
    for (bool ended = false; !text.empty() && !ended;) ended = IsBlockEndLine(TakeTextLine(text));
    text.remove_prefix(std::min(text.find_first_not_of("\r\n"), text.size()));
    return MailBody{.encoding = *encoding,
                    .subtype = "PLAIN",
                    .description = std::string(FileNameOf(line)),
                    .content = TextBefore(start, text)};
}

/// The sizes and line counts of a body and its parts, once the tree stands.
void Measure(MailBody& body) {
    body.size = body.content.size();
    if (body.type == MailType::Text || body.type == MailType::Message) {
        body.lines = static_cast<size_t>(std::ranges::count(body.content, '\n'));
    }
    for (MailBody& part : body.parts) Measure(part);
}

/// Builds the tree of parts of one message, within bounds that hostile nesting cannot pass.
class BodyParser {
public:
    MailBody ParseBody(HeaderAndBody message, int depth) {
        MailBody body = ParsePart(message, depth);
        if (body.type <= MailType::Message) return body;
        MailBody wrapper{
            .type = MailType::Multipart, .subtype = "MIXED", .parameters = {kAsciiCharset}, .content = body.content};
        wrapper.parts.push_back({.subtype = "PLAIN", .content = body.content.substr(0, 0)});
        wrapper.parts.push_back(std::move(body));
        return wrapper;
    }

    void Analyse(MailBody& body, int depth) {
        if (body.type == MailType::Text && body.parameters.empty()) body.parameters = {kAsciiCharset};

        const bool isReadable = IsUnencoded(body.encoding) || body.encoding == MailEncoding::Unknown;
        if (!isReadable) return;
        if (body.type == MailType::Text && !IsTextAttachment(body)) {
            SplitAtBlocks(body);
        } else if (body.type == MailType::Multipart) {
            SplitAtBoundaries(body, depth + 1);
        } else if (body.type == MailType::Message && body.subtype == "RFC822") {
            OpenEnclosedMessage(body, depth + 1);
        }
    }

private:
    MailBody ParsePart(HeaderAndBody part, int depth) {
        MailBody body = ReadContentFields(part.header);
        body.content = part.body;
        Analyse(body, depth);
        return body;
    }

    bool AdmitPart(int depth) { return depth <= kDeepestNesting && ++m_parts <= kMostParts; }

    void SplitAtBoundaries(MailBody& body, int depth) {
        const std::string_view boundary = TrimRight(FindParameter(body.parameters, "BOUNDARY").value_or("-"));
        std::string_view rest = body.content;
        TakeUpToBoundary(rest, boundary);
        while (!rest.empty()) {
            if (!AdmitPart(depth)) {
                body.parts.push_back(OpaquePart(rest));
                return;
            }
            body.parts.push_back(ParsePart(SplitMessage(TakeUpToBoundary(rest, boundary)), depth));
        }
    }

    void OpenEnclosedMessage(MailBody& body, int depth) {
        if (!AdmitPart(depth)) {
            body = OpaquePart(body.content);
            return;
        }
        const HeaderAndBody message = SplitMessage(body.content);
        body.envelope = std::make_shared<MailEnvelope>(ReadEnvelope(message.header));
        body.parts.push_back(ParseBody(message, depth));
    }

    void SplitAtBlocks(MailBody& body) {
        std::vector<MailBody> parts;
        const auto addText = [&](std::string_view text) {
            if (parts.empty()) {
                parts.push_back({.subtype = body.subtype, .parameters = body.parameters, .content = text});
            } else if (!Trim(text).empty()) {
                parts.push_back({.subtype = "PLAIN", .content = text});
            }
        };
        std::string_view text = body.content;
        for (std::string_view rest = text; !rest.empty();) {
            auto block = TakeBlockOrLine(rest);
            if (!block) continue;
            addText(TextBefore(text, block->content));
            if (!AdmitPart(0)) {
                block = OpaquePart(text.substr(TextBefore(text, block->content).size()));
                rest.remove_prefix(rest.size());
            }
            parts.push_back(std::move(*block));
            text = rest;
        }
        if (parts.empty()) return;
        addText(text);
        body.type = MailType::Multipart;
        body.parts = std::move(parts);
    }

    size_t m_parts = 0;
};

}  // namespace

MailMessage ParseMailMessage(std::string_view stored, MailFraming framing) {
    return ParseMailMessage(std::string(stored), framing);
}

MailMessage ParseMailMessage(std::string&& stored, MailFraming framing) {
    const std::string_view content = framing == MailFraming::Protocol ? Unframe(stored) : std::string_view(stored);
    const size_t start = static_cast<size_t>(content.data() - stored.data());
    stored.erase(start + content.size());
    stored.erase(0, start);
    auto text = std::make_shared<const std::string>(std::move(stored));
    const HeaderAndBody split = SplitMessage(*text);
    MailBody body = BodyParser().ParseBody(split, 0);
    Measure(body);
    return {ReadEnvelope(split.header), std::move(body), std::move(text), start};
}

MailEnvelope ParseMailHeader(std::string_view stored) {
    return ReadEnvelope(SplitMessage(WithoutStatusLine(stored)).header);
}

MailBody ParseDecodedPart(const MailBody& part, std::string_view decoded) {
    MailBody body{.type = part.type,
                  .encoding = MailEncoding::Binary,
                  .subtype = part.subtype,
                  .parameters = part.parameters,
                  .content = decoded};
    BodyParser().Analyse(body, 0);
    Measure(body);
    return body;
}

}  // namespace ql
