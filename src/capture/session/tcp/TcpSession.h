// The base of the sessions of every TCP protocol. It knows the content conditions and can cut its connection off.
#pragma once

#include "capture/session/NSession.h"
#include "capture/session/tcp/TcpReader.h"

namespace ql {

class TcpConnection;

/// Stands for the user of a session whose login was not seen.
inline constexpr std::string_view kUnknownUser = "<Unknown User>";

class CTcpSession : public CNSession, public TcpReader {
public:
    explicit CTcpSession(TcpConnection& connection);

    /// Stores the bytes as they are.
    void Update(Direction direction, std::string_view bytes) override { Store(direction, bytes); }
    /// `Update` gets blanks in place of the missing bytes.
    void OnGap(Direction direction, uint64_t length) override;
    void OnConnectionEnded() override { CloseData(); }
    Duration GetTimeout() const override;

protected:
    /// As many of the blanks for a gap as the parser allows; at least one.
    std::string TakeBlanks(uint64_t length);
    /// That time-out once the session has stored anything, and the short one before.
    Duration TimeoutOnceUsed(Duration timeout) const { return Data().All().IsEmpty() ? Flow::kShortTimeout : timeout; }

    const ConditionMap& GetConditionMap() const override;
    void BlockSession(EventId event, std::string_view message) override;
    bool KillSession() override;

private:
    TcpConnection& Connection() const;
};

}  // namespace ql
