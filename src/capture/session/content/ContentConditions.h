// The rule conditions that search a session's data. A text that the border of two fragments cuts is found all the
// same, also when its first part lies before the range. A rule's parameters are alternatives.
#pragma once

#include "capture/session/SessionData.h"
#include "rules/Rule.h"

namespace ql {

/// The client sent the words of a text in their order, in one turn. It is the server that gets to read them.
bool MatchServerText(const SessionData& data, FragmentRange range, const RuleParams& params);

/// Either side sent a keyword.
bool MatchText(const SessionData& data, FragmentRange range, const RuleParams& params);

/// A side that the parameter selects sent its bytes, anywhere or at the given offset of a fragment.
bool MatchBytes(const SessionData& data, FragmentRange range, const RuleParams& params);

/// The server sent the first parameter's text and the client then its message, or the other way round.
bool MatchRequestReply(const SessionData& data, FragmentRange range, const RuleParams& params);

/// A fragment of the client is longer than the first parameter allows and, if that asks so, begins with its text.
bool MatchLongRequest(const SessionData& data, FragmentRange range, const RuleParams& params);

/// Either side sent, in one turn, what a wildcard pattern describes.
bool MatchAnyString(const SessionData& data, FragmentRange range, const RuleParams& params);

/// The client sent the words of `text` in their order, in any case, however many turns lie between.
bool MatchAllWords(const SessionData& data, FragmentRange range, std::string_view text);

/// Whether the keyword ends in the fragment, wherever in its side's stream it begins.
bool FindText(const CFragment& fragment, const Keyword& keyword);

}  // namespace ql
