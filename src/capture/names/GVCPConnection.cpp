#include "capture/names/GVCPConnection.h"

#include "capture/names/Utf16.h"
#include "core/Ascii.h"
#include "core/Trace.h"
#include "core/text/CodePage.h"
#include "platform/ByteWriter.h"

namespace ql {
namespace {

constexpr size_t kLengthSize = sizeof(uint32_t);
constexpr size_t kShortestMessage = 11;
constexpr size_t kLongestMessage = 4096;
constexpr size_t kRequestHeaderSize = 14;
constexpr uint16_t kOldestVersion = 0x0103;

constexpr uint8_t kIsEvent = 0x01;
constexpr uint8_t kHasNoUser = 0x02;

constexpr uint16_t kHelloEvent = 1;
constexpr uint16_t kUserEvent = 2;
constexpr uint16_t kLogonReply = 1;
constexpr uint16_t kUserReply = 4;

std::optional<LogonKind> GVCPSourceKind(std::string_view sourceType) {
    if (EqualsNoCase(sourceType, "NTPDC")) return LogonKind::DomainController;
    if (EqualsNoCase(sourceType, "NTRAS")) return LogonKind::RemoteAccess;
    return std::nullopt;
}

}  // namespace

CGVCPConnection::CGVCPConnection(Endpoint agent, const CBlowfish& cipher, LogonHandler onLogon)
    : m_agent(agent), m_cipher(cipher), m_onLogon(std::move(onLogon)) {}

bool CGVCPConnection::Receive(ByteView bytes) {
    Append(m_received, bytes);
    MutableBytes unread = m_received;
    while (unread.size() >= kLengthSize) {
        const uint32_t length = ByteReader(unread).U32LE();
        if (length > kLongestMessage) TraceWrite("invalid packet len received:%d, aborting.\n", length);
        if (length > kLongestMessage || length < kShortestMessage) return false;
        if (length > unread.size()) break;

        const MutableBytes message = unread.first(length).subspan(kLengthSize);
        if (m_enciphered) m_cipher.DecryptBuffer(message);
        if (!OnMessage(ByteReader(message))) return false;
        unread = unread.subspan(length);
    }
    m_received.erase(m_received.begin(), m_received.end() - std::ssize(unread));
    return true;
}

bool CGVCPConnection::OnMessage(ByteReader in) {
    const uint8_t flags = in.U8();
    const uint16_t type = in.U16LE();
    const int32_t status = in.I32LE();
    return (flags & kIsEvent) != 0 ? OnEvent(type, in) : OnReply(type, flags, status, in);
}

bool CGVCPConnection::OnEvent(uint16_t type, ByteReader& in) {
    if (type == kHelloEvent) return OnHello(in);
    if (type == kUserEvent) return OnUser(in.U8() == 1, in);
    TraceWrite("Invalid event type:%d.\n", type);
    return false;
}

bool CGVCPConnection::OnReply(uint16_t type, uint8_t flags, int32_t status, ByteReader& in) {
    constexpr size_t kUnreadBeforeUser = 8;
    if (type == kLogonReply) return OnLogonReply(status);
    if (type == kUserReply) {
        in.Skip(kUnreadBeforeUser);
        return status != 0 || (flags & kHasNoUser) != 0 || OnUser(true, in);
    }
    TraceWrite("Invalid reply type:%d.\n", type);
    return false;
}

bool CGVCPConnection::OnHello(ByteReader& in) {
    const uint16_t version = in.U16LE();
    if (version < kOldestVersion) {
        TraceWrite("Error GVCP agent with version %04X not supported.\r\n", version);
        return false;
    }
    m_enciphered = in.U8() != 0;
    m_subscribed = false;
    Send(Request::Logon);
    return !in.Overrun();
}

bool CGVCPConnection::OnLogonReply(int32_t status) {
    constexpr uint8_t kAllLogons[] = {3, 0};
    if (status != 0) {
        TraceWrite("Error logging in to GVCP agent at %s:%d. Err:%s\r\n", m_agent.address, m_agent.port,
                   Format("status %d", status));
        return false;
    }
    Send(Request::Subscribe, kAllLogons);
    m_subscribed = true;
    return true;
}

bool CGVCPConnection::OnUser(bool logon, ByteReader& in) {
    constexpr size_t kUnreadAfterName = 7;
    const std::string_view sourceType = in.PaddedText(in.U8());
    const std::string name = Utf16ToUtf8(in.Bytes(in.U8()));
    in.Skip(kUnreadAfterName);
    ByteReader addressBlock(in.Bytes(in.U8()));
    const auto ip = addressBlock.Read<Ipv4Address>();
    const auto mac = in.Read<MacAddress>();
    if (in.Overrun() || addressBlock.Overrun()) return false;

    if (const auto kind = GVCPSourceKind(sourceType)) {
        m_onLogon({logon, Utf8ToCodePage(name, SystemCodePage()).value_or(name), *kind, ip, mac});
    } else {
        TraceWrite("Error, invalid source type '%s' received from gvcp server.\r\n", sourceType);
    }
    return true;
}

void CGVCPConnection::Send(Request request, ByteView body) {
    const size_t start = m_requests.size();
    ByteWriter out(m_requests);
    out.U32LE(static_cast<uint32_t>(kRequestHeaderSize + body.size()));
    out.Write(request);
    out.U32LE(0);
    out.U32LE(m_nextSequence++);
    out.Bytes(body);
    if (m_enciphered) m_cipher.EncryptBuffer(std::span(m_requests).subspan(start + kLengthSize));
}

}  // namespace ql
