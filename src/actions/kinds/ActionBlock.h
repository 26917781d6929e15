// Cuts the matched session off. The session engine and the driver do the blocking; this holds how.
#pragma once

#include "actions/ActionType.h"

namespace ql {

// Stored in place of a text to follow the default blocking message of the options.
inline constexpr std::string_view kDefaultBlockingMessage = "Default Blocking Message";

inline std::string ChooseBlockingMessage(std::string_view own, std::string_view defaultMessage) {
    // A blank and the registered sign, in either encoding, is an older way to say the same.
    const bool wantsDefault = own.empty() || own == kDefaultBlockingMessage || own == " \xAE" || own == " \xC2\xAE";
    return std::string(wantsDefault ? defaultMessage : own);
}

class ActionBlock final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Block, "Block the session", "ActionBlock"};

    ActionBlock() : ActionType(kInfo) {}

    std::string GetBlockingMessage(std::string_view defaultMessage) const {
        return ChooseBlockingMessage(*message, defaultMessage);
    }

    TextField message{*this,
                      {.column = "BlockingMessageNew",
                       .label = "Message to the client",
                       .type = FieldType::Paragraph,
                       .hint = kDefaultBlockingMessage}};
    FlagField passThrough{*this,
                          {.column = "BlockPassThrough", .label = "Exempt it from the other blocking rules instead"}};
};

}  // namespace ql
