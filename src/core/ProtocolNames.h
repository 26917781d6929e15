// The session types: their names, their places in the statistics, and the view that shows their content.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

enum class SessionType : int32_t {
    Pop3 = 0,
    Smtp = 1,
    Ftp = 2,
    Http = 3,
    Nntp = 4,
    NntpPosting = 5,
    NntpIncoming = 6,
    Telnet = 7,
    Other = 8,
    Imap = 9,
    UserDefined = 0xFFFF,
};

/// The types in the order of the statistics; the last is a further display slot.
inline constexpr std::array kProtocolDisplayOrder{
    SessionType::Pop3,        SessionType::Ftp,          SessionType::Http,   SessionType::Nntp,
    SessionType::NntpPosting, SessionType::NntpIncoming, SessionType::Telnet, SessionType::Other,
    SessionType::Imap,        SessionType::Smtp,         SessionType{10}};

std::string_view GetProtocolName(SessionType type);

/// The name of a session whose service id is known; pass the service's name, or nothing when the id is unknown.
std::string GetProtocolName(SessionType type, const std::optional<std::string>& serviceName);

/// The position in kProtocolDisplayOrder, or -1.
int GetProtocolDisplayIndex(SessionType type);

enum class ContentViewKind { PlainText, MailMessage, NewsArticle, WebPage };

/// Which view shows which type. A kind whose view cannot be made is switched off for the rest of the run.
class ContentViewKinds {
public:
    ContentViewKind KindOf(SessionType type) const;
    void DisableContentViewKind(ContentViewKind kind) { m_disabled[static_cast<size_t>(kind)] = true; }

private:
    std::array<bool, 4> m_disabled{};
};

}  // namespace ql
