// A rule says what an event looks for: on which service, by which condition, with which parameters.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RatingLevels.h"
#include "core/text/Wildcard.h"
#include "platform/Bytes.h"
#include "rules/Service.h"

namespace ql {

struct RuleParamRow;

/// What the row's type does not use stays empty or 0.
struct CRuleParam {
    std::string text{};
    ByteBuffer data{};  ///< a byte pattern, or the second text of a request and reply (without a zero byte)
    uint32_t number1 = 0;
    uint32_t number2 = 0;
    std::optional<CRatingLevels> ratingLevels{};  ///< each system's entries by rising category

    /// The text of a ParamType::Text, prepared for searching.
    Keyword keyword{""};
    CWildcardPattern pattern{""};

    static CRuleParam OfText(std::string text, SearchOptions options = kAnyCase);
    /// Nothing for an unknown type and for a rating list that is empty or bad.
    static std::optional<CRuleParam> FromRow(const RuleParamRow& row);

    SearchOptions TextOptions() const { return {.wholeWord = number2 == 1, .ignoreCase = number1 == 0}; }
};

using RuleParams = std::vector<CRuleParam>;

struct CRule {
    int32_t id = kUnsavedId;
    std::string name{};
    ServicePtr service{};  ///< never null in a listed rule
    uint32_t sessionTypeMask = SessionTypeMask::kAll;
    Condition condition = Condition::SessionEnd;
    BlockKind blockKind = BlockKind::None;
    RuleParams params{};
    bool deleted = false;
};

using RulePtr = std::shared_ptr<const CRule>;

class CRuleList : public ObjectList<const CRule> {
public:
    void Add(const RulePtr& rule) { Append(rule->id, rule); }
};

}  // namespace ql
