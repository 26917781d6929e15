#include "protocols/imap/ImapSyntax.h"

#include "protocols/line/Words.h"

namespace ql {

std::optional<ImapLiteral> FindImapLiteral(std::string_view line) {
    line = TrimRight(line, "\r\n");
    const size_t brace = line.rfind('{');
    if (!line.ends_with('}') || brace == std::string_view::npos) return std::nullopt;
    const std::string_view number = line.substr(brace + 1, line.size() - brace - 2);
    const std::optional<uint64_t> size = ParseNumber<uint64_t>(TrimRight(number, "+"));
    if (!size) return std::nullopt;
    return ImapLiteral{.size = *size, .waits = !number.ends_with('+'), .before = line.substr(0, brace)};
}

bool IsWholeMessage(const ImapLiteral& literal) {
    const std::string_view before = TrimRight(literal.before);
    const std::string_view item = before.substr(before.find_last_of(" (") + 1);
    // An offset in angle brackets may follow.
    return Words(SplitOnce(item, '<').first).Is("BODY[]", "BODY.PEEK[]", "RFC822", "RFC822.PEEK");
}

std::string TakeImapString(std::string_view& text) {
    if (!text.starts_with('"')) {
        const Words words(text);
        text = words.rest;
        return std::string(words.first);
    }
    std::string value;
    for (text.remove_prefix(1); !text.empty() && text.front() != '"'; text.remove_prefix(1)) {
        if (text.front() == '\\' && text.size() > 1) text.remove_prefix(1);
        value += text.front();
    }
    // Without the closing quote the password may be in it.
    if (text.empty()) return {};
    text = TrimLeft(text.substr(1));
    return value;
}

}  // namespace ql
