// The dialogue with one domain-controller agent, apart from its socket. See docs/agent-protocol.md.
#pragma once

#include <functional>

#include "capture/names/StationUsers.h"
#include "core/Blowfish.h"
#include "platform/ByteReader.h"

namespace ql {

class CGVCPConnection {
public:
    using LogonHandler = std::function<void(const UserLogon&)>;

    CGVCPConnection(Endpoint agent, const CBlowfish& cipher, LogonHandler onLogon);

    // Acts on every message that the bytes complete. False when the connection must be closed.
    bool Receive(ByteView bytes);
    // What is to be sent in answer.
    ByteBuffer TakeRequests() { return std::exchange(m_requests, {}); }

    bool IsSubscribed() const { return m_subscribed; }

private:
    enum class Request : uint16_t { Logon = 1, Subscribe = 4 };

    bool OnMessage(ByteReader in);
    bool OnEvent(uint16_t type, ByteReader& in);
    bool OnReply(uint16_t type, uint8_t flags, int32_t status, ByteReader& in);
    bool OnHello(ByteReader& in);
    bool OnLogonReply(int32_t status);
    bool OnUser(bool logon, ByteReader& in);
    void Send(Request request, ByteView body = {});

    const Endpoint m_agent;
    const CBlowfish& m_cipher;
    const LogonHandler m_onLogon;

    ByteBuffer m_received;
    ByteBuffer m_requests;
    uint32_t m_nextSequence = 1;
    bool m_enciphered = false;
    bool m_subscribed = false;
};

}  // namespace ql
