// Entries for our own access list on a router, typed into its Telnet command line.
#include <algorithm>

#include "core/Ascii.h"
#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/DeviceDialogue.h"
#include "outbox/couriers/Reach.h"

namespace ql {
namespace {

constexpr uint16_t kTelnetPort = 23;
constexpr std::string_view kList = "QUENDERLANE";

// Strips the Telnet commands from what arrives, and refuses every option.
class TelnetDecoder {
public:
    std::string Decode(std::string_view arrived, std::string& answers) {
        std::string text;
        for (const char byte : arrived) {
            const char pending = std::exchange(m_pending, kNothing);
            if (pending == kIac) {
                if (byte == kSubBegin || byte == kSubEnd) m_inSubnegotiation = byte == kSubBegin;
                if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) m_pending = byte;
            } else if (pending == kWill || pending == kDo) {
                answers += {kIac, pending == kWill ? kDont : kWont, byte};
            } else if (pending == kNothing && byte == kIac) {
                m_pending = kIac;
            } else if (pending == kNothing && !m_inSubnegotiation && byte != '\0') {
                text += byte;
            }
        }
        return text;
    }

private:
    static constexpr char kNothing = 0, kSubEnd = '\xF0', kSubBegin = '\xFA', kWill = '\xFB', kWont = '\xFC',
                          kDo = '\xFD', kDont = '\xFE', kIac = '\xFF';

    char m_pending = kNothing;
    bool m_inSubnegotiation = false;
};

enum class Prompt { None, Username, Password, More, User, Privileged };

Prompt PromptOf(std::string_view reply) {
    const std::string_view line = Trim(reply.substr(reply.find_last_of("\r\n") + 1));
    if (EndsWithNoCase(line, "Username:")) return Prompt::Username;
    if (EndsWithNoCase(line, "Password:")) return Prompt::Password;
    if (line.ends_with("--More--")) return Prompt::More;
    // A banner's row of signs is no prompt.
    if (line.empty() || !(IsLetter(line.front()) || IsDigit(line.front())) || line.find(' ') != line.npos)
        return Prompt::None;
    if (line.back() == '>') return Prompt::User;
    return line.back() == '#' ? Prompt::Privileged : Prompt::None;
}

class RouterSession {
public:
    RouterSession(Socket socket, const Attempt& attempt)
        : m_line(std::move(socket), Attempt::kTimeLimit, attempt.stop,
                 [this](std::string_view arrived) { return Decode(arrived); }) {}

    void LogIn(const RouterMessage& order) {
        Prompt prompt = ReadReply();
        if (prompt == Prompt::Username) prompt = Type(order.user);
        if (prompt == Prompt::Password) prompt = Type(order.password);
        if (prompt != Prompt::User && prompt != Prompt::Privileged) throw FinalError("the router refused the login");
        if (prompt == Prompt::User) prompt = Type("enable");
        if (prompt == Prompt::Password) prompt = Type(order.enablePassword);
        if (prompt != Prompt::Privileged) throw FinalError("the router refused the enable password");
    }

    const std::string& Command(const std::string& command) {
        Type(command);
        for (const std::string_view line : Split(m_reply, "\r\n")) {
            if (line.starts_with('%'))
                throw FinalError(Format("the router answered \"%s\" with \"%s\"", command, line));
        }
        return m_reply;
    }

    Prompt Type(std::string_view line) {
        m_line.Send(BlankControls(line) + "\r\n");
        return ReadReply();
    }

private:
    Prompt ReadReply() {
        for (m_reply.clear();; m_line.Send(" ")) {
            const std::string page =
                m_line.ReadUntil([](std::string_view text) { return PromptOf(text) != Prompt::None; });
            m_reply += page;
            if (PromptOf(page) != Prompt::More) return PromptOf(page);
        }
    }

    std::string Decode(std::string_view arrived) {
        std::string answers;
        std::string text = m_telnet.Decode(arrived, answers);
        m_line.Send(answers);
        return text;
    }

    TelnetDecoder m_telnet;
    DeviceDialogue m_line;
    std::string m_reply;
};

std::string HostText(std::optional<Ipv4Address> host) {
    return host ? "host " + host->ToString() : "any";
}

std::string_view DirectionText(const RouterMessage& order) {
    return order.direction == RouterDirection::Out ? "out" : "in";
}

std::string Entry(const RouterMessage& order) {
    std::string entry = Format("%s %s %s %s", order.block ? "deny" : "permit", order.protocol, HostText(order.source),
                               HostText(order.target));
    if (order.port != 0 && (EqualsNoCase(order.protocol, "tcp") || EqualsNoCase(order.protocol, "udp")))
        entry += Format(" eq %d", order.port);
    return order.log ? entry + " log" : entry;
}

// Empty when the interface's configuration binds none in that direction.
std::string BoundList(std::string_view configuration, std::string_view direction) {
    for (const std::string_view line : Split(configuration, "\r\n")) {
        const std::vector<std::string_view> words = Split(line, " \b");
        if (words.size() == 4 && words[1] == "access-group" && words[0] == "ip" && words[3] == direction)
            return std::string(words[2]);
    }
    return {};
}

// The entry goes in at the top by its number. Taking the final "permit" out to append behind the others would cut
// off all traffic meanwhile, and for good if our own line went down with it.
void AddEntry(RouterSession& router, const std::string& entry) {
    router.Type(Format("ip access-list resequence %s 10 10", kList));  // fails while there is no list yet
    router.Command(Format("ip access-list extended %s", kList));
    router.Command("5 " + entry);
    router.Command("permit ip any any");
    router.Command("exit");
}

}  // namespace

std::string Summary(const RouterMessage& order) {
    return Format("%s on %s %s", Entry(order), order.interface, DirectionText(order));
}

void Deliver(const RouterMessage& order, const Attempt& attempt) {
    const Endpoint peer = ResolveReceiver(order.router, kTelnetPort);
    const auto claim = [&](const Socket& socket) { attempt.ownTraffic.Claim(socket.Number(), peer); };
    RouterSession router(Socket::ConnectTcp(peer, Attempt::kTimeLimit, attempt.stop, claim), attempt);
    router.LogIn(order);
    const std::string bound =
        BoundList(router.Command("show running-config interface " + order.interface), DirectionText(order));
    router.Command("configure terminal");
    AddEntry(router, Entry(order));
    if (bound.empty()) {
        router.Command("interface " + order.interface);
        router.Command(Format("ip access-group %s %s", kList, DirectionText(order)));
    }
    router.Command("end");
    if (!bound.empty() && bound != kList)
        throw FinalError(
            Format("the entry is in list %s but has no effect, since %s uses list %s", kList, order.interface, bound));
}

}  // namespace ql
