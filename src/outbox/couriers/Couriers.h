// One way of delivering for each kind of message. Each throws Error, or FinalError where a retry would not help.
#pragma once

#include "outbox/Attempt.h"
#include "outbox/Messages.h"

namespace ql {

// Written once, so that every try carries the same date and id.
struct ComposedMail {
    OutgoingMail envelope;
    std::string content;  // lines end in a line feed
};
ComposedMail Compose(OutgoingMail mail);

void Deliver(const ComposedMail& mail, const Attempt& attempt);
void Deliver(const FaxMessage& fax, const Attempt& attempt);
void Deliver(const PagerMessage& page, const Attempt& attempt);
void Deliver(const FirewallMessage& order, const Attempt& attempt);
void Deliver(const RouterMessage& order, const Attempt& attempt);
void Deliver(const SyslogMessage& message, const Attempt& attempt);
void Deliver(const TrapMessage& trap, const Attempt& attempt);
void Deliver(const StationMessage& message, const Attempt& attempt);

// Equal for two orders exactly when they have the same effect.
std::string Summary(const FirewallMessage& order);
std::string Summary(const RouterMessage& order);

}  // namespace ql
