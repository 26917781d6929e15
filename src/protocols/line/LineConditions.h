// The rule conditions on how commands and replies begin.
#pragma once

#include "capture/session/SessionData.h"
#include "protocols/line/Words.h"
#include "rules/Rule.h"

namespace ql {

/// A reply begins with the first parameter's text and a later command with its message, or the other way round.
bool MatchCommandAndReply(const SessionData& data, FragmentRange range, const RuleParams& params);

/// The same for lines that begin with a tag.
bool MatchTaggedCommandAndReply(const SessionData& data, FragmentRange range, const RuleParams& params);

/// A command is longer than the first parameter allows and, if that asks so, has its text after the tag.
bool MatchLongTaggedCommand(const SessionData& data, FragmentRange range, const RuleParams& params);

/// The client sent a command, in a protocol without tags, that passes the test.
bool AnyCommand(const SessionData& data, FragmentRange range, const std::function<bool(const Words&)>& test);

}  // namespace ql
