#include "rules/Rule.h"

#include "core/Ascii.h"
#include "core/Trace.h"
#include "rules/RatingList.h"
#include "rules/db/PolicyRows.h"

namespace ql {
namespace {

CRuleParam TextParam(const std::string& text, uint32_t number1, uint32_t number2) {
    CRuleParam param{.text = text, .number1 = number1, .number2 = number2};
    param.keyword = Keyword(text, param.TextOptions());
    param.pattern = CWildcardPattern(text);
    return param;
}

// An odd last digit is ignored; any character but 0-9 and A-F empties the parameter.
CRuleParam BytesParam(const RuleParamRow& row) {
    const std::string_view digits = std::string_view(row.message).substr(0, row.message.size() / 2 * 2);
    if (digits.find_first_not_of("0123456789ABCDEF") != std::string_view::npos) return {};
    ByteBuffer data = FromHex(digits).value_or(ByteBuffer{});
    const auto size = static_cast<uint32_t>(data.size());
    return {.data = std::move(data), .number1 = row.number1, .number2 = size};
}

std::optional<CRuleParam> RatingParam(const RuleParamRow& row) {
    std::optional<CRatingLevels> levels = ParseRatingList(row.message);
    if (!levels) TraceWrite("Error loading URL Rating rules info.\r\n");
    if (!levels || levels->IsEmpty()) return std::nullopt;
    return CRuleParam{.ratingLevels = std::move(levels)};
}

}  // namespace

CRuleParam CRuleParam::OfText(std::string text, SearchOptions options) {
    return TextParam(text, options.ignoreCase ? 0 : 1, options.wholeWord ? 1 : 0);
}

std::optional<CRuleParam> CRuleParam::FromRow(const RuleParamRow& row) {
    switch (row.type) {
        case ParamType::Text:
            return TextParam(row.string, row.number1, row.number2);
        case ParamType::Numbers:
        case ParamType::Categories:
        case ParamType::ActiveContent:
            return CRuleParam{.number1 = row.number1, .number2 = row.number2};
        case ParamType::Rating:
            return RatingParam(row);
        case ParamType::Bytes:
            return BytesParam(row);
        case ParamType::RequestReply:
            return CRuleParam{.text = row.string, .data = ToBuffer(AsBytes(row.message)), .number1 = row.number1};
        case ParamType::LongRequest:
            return CRuleParam{
                .text = row.number1 != 0 ? row.string : "", .number1 = row.number1, .number2 = row.number2};
        case ParamType::ProxyHost:
            return CRuleParam{.text = row.string, .number1 = row.number1};
        case ParamType::Number:
            return CRuleParam{.number1 = row.number1};
    }
    return std::nullopt;
}

}  // namespace ql
