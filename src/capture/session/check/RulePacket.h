// One request to check a session against the rules, and the values that its protocol adds for the alert.
#pragma once

#include "capture/session/Fragment.h"
#include "core/Ids.h"

namespace ql {

enum class CheckKind {
    Block,      ///< a unit of the dialogue is complete
    Immediate,  ///< in the middle of one; only the conditions that ask for it are tested
    Closing,    ///< the session's last check
};

struct CRulePacket {
    CheckKind kind = CheckKind::Block;
    /// What is new to the condition. At the close: all that it has not searched yet, which may be nothing.
    FragmentRange range{};
    EventId eventId = 0;  ///< of the event under test

    TextId user = 0;       ///< user names: the login user or the sender
    TextId recipient = 0;  ///< user names
    TextId title = 0;      ///< miscellaneous texts: the subject or the page title
    TextId newsgroup = 0;  ///< miscellaneous texts
    bool hasAttachment = false;

    bool IsClosing() const { return kind == CheckKind::Closing; }
};

}  // namespace ql
