// The conditions as the user meets them: their names, the parameters that each takes, and when those are sound.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/db/PolicyRows.h"

namespace ql {

using ParamRows = std::vector<RuleParamRow>;

enum class ParamForm {
    None,
    Dummy,  ///< one row that means nothing: mail conditions fail on an empty list
    Keywords,
    Patterns,
    Bytes,
    RequestReply,
    LongRequest,
    Size,
    TransferSize,
    Duration,
    ActiveContent,
    Rating,
    Categories,
    ProxyHost,
};

struct ConditionInfo {
    Condition condition;
    std::string_view name;
    ParamForm form = ParamForm::None;
    EventType list = EventType::General;  ///< the list that offers it besides the general one
    std::optional<ParserId> parser{};     ///< the name is for this parser only
};

/// Every condition once, in the order in which a form offers them.
std::vector<Condition> AllConditions();
const ConditionInfo& DescribeCondition(Condition condition, ParserId parser);
bool IsOfferedIn(EventType list, Condition condition);

/// Why the rows do not suit the form; empty when they do.
std::string CheckParams(ParamForm form, const ParamRows& params);
/// In words, to follow the condition's name.
std::string DescribeParams(ParamForm form, const ParamRows& params);

/// Number1 of a Bytes row.
struct BytesPlace {
    static constexpr uint32_t kClient = 1;
    static constexpr uint32_t kServer = 2;
    static constexpr uint32_t kMaxOffset = 0xFFFFFE;

    uint32_t directions = kClient | kServer;
    std::optional<uint32_t> offset{};  ///< none: anywhere

    static BytesPlace Unpack(uint32_t number);
    uint32_t Pack() const;
};

/// The numbers of a Duration row hold hours, minutes and seconds in a byte each.
uint32_t PackDuration(std::chrono::seconds duration);
std::chrono::seconds UnpackDuration(uint32_t number);

struct NamedBit {
    uint32_t bit;
    std::string_view name;
};
std::span<const NamedBit> ActiveContentNames();
std::span<const NamedBit> AppletBehaviourNames();

struct RatingCategory {
    size_t system;
    uint8_t code;
    uint8_t highestLevel;
    std::string_view name;
};
std::span<const RatingCategory> AllRatingCategories();

/// By ProxyScheme.
std::span<const std::string_view> ProxySchemeNames();

}  // namespace ql
