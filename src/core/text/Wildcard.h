// The pattern language of rule conditions, matched in time linear in the text.
//
//   .  any character        $  a line end          [a-z] [^a-z]  a set        \x  the character x
//   \:a  letter or digit    \:c  letter            \:d  digit
//   *  after any of these, or after a character: zero or more of it           +  one or more
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text/Search.h"

namespace ql {

class WildcardAutomaton;

/// A pattern compiled once. Copies are cheap, and threads may share one. Letters are compared with their case.
class CWildcardPattern {
public:
    /// `pattern` is UTF-8, or else in the code page.
    explicit CWildcardPattern(std::string_view pattern, CodePage page = SystemCodePage());

    /// A malformed or empty pattern is not valid and never matches.
    bool IsValid() const { return !m_forms.empty(); }

    /// Whether any reading of the pattern occurs in the text. Quicker than Find.
    bool Matches(std::string_view text) const;
    /// Whether some reading of the pattern covers the text from its first character to its last.
    bool MatchesWhole(std::string_view text) const;
    /// The match that starts first, as short as it can be; a repetition that closes the pattern takes one occurrence.
    std::optional<TextMatch> Find(std::string_view text) const;

private:
    void AddForm(std::string_view pattern, CodePage page);

    std::vector<std::shared_ptr<const WildcardAutomaton>> m_forms;
};

/// The first match of a pattern that is used only once.
std::optional<TextMatch> FindWildcard(std::string_view text, std::string_view pattern,
                                      CodePage page = SystemCodePage());

}  // namespace ql
