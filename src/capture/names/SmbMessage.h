// Reads what SMB version 1 and NetBIOS logon datagrams say in the clear about a client's user.
#pragma once

#include <optional>
#include <string>

#include "platform/Bytes.h"

namespace ql {

struct SmbLogonMessage {
    enum class Kind {
        SetupRequest,   // `user` is claimed
        SetupAccepted,  // under `uid`
        SetupRefused,
        Logoff,  // of `uid`
        MailslotLogon,
    };

    Kind kind{};
    std::string user{};  // in the system's code page; never empty where it is used
    uint16_t uid = 0;

    bool IsReply() const { return kind == Kind::SetupAccepted || kind == Kind::SetupRefused; }
    bool operator==(const SmbLogonMessage&) const = default;
};

// Takes a TCP or UDP payload. Nothing for any other message, and for a damaged one.
std::optional<SmbLogonMessage> ReadSmbLogonMessage(ByteView payload);

}  // namespace ql
