// The strings of IMAP: atoms, quoted strings, and literals, which a line announces at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

struct ImapLiteral {
    uint64_t size = 0;
    bool waits = true;        ///< a client sends it only when the server has asked it to go on
    std::string_view before;  ///< the line up to the announcement
};

std::optional<ImapLiteral> FindImapLiteral(std::string_view line);

/// Whether the literal of a response is a message, and not merely a header or a part.
bool IsWholeMessage(const ImapLiteral& literal);

/// Takes an atom or a quoted string, and the white space after it, off the text.
std::string TakeImapString(std::string_view& text);

}  // namespace ql
