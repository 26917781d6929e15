// What the tests of the line protocols ask of a parser.
#pragma once

#include <gtest/gtest.h>

#include "capture/support/ParserHarness.h"

namespace ql::test {

/// A harness that logs every session and has played the dialogue. No virus check takes the messages' alerts.
template <class Parser>
struct Played : ParserHarness {
    explicit Played(const Dialogue& dialogue = {}, Cut cut = Cut::Whole, const TestEvent& event = {}) {
        home.options.checkMailHtml1 = 0;
        Use<Parser>();
        AddEvent(event);
        if (!dialogue.empty()) Play(dialogue, cut);
    }

    /// The text of each child.
    std::vector<std::string> Messages() {
        std::vector<std::string> messages;
        for (const LoggedSession& log : Logs()) {
            if (log.parent == kNoLog) continue;
            std::string& message = messages.emplace_back();
            for (const auto& [type, data] : log.records) {
                if (type == LogRecordType::ClientMessage || type == LogRecordType::ServerMessage) message += data;
            }
        }
        return messages;
    }

    /// What a side said outside the children of the first connection.
    std::string Said(Direction direction) { return Logs().at(0).Sent(direction); }
    std::string Name(TextId id) const { return userNames.GetText(id); }
    std::string Text(TextId id) const { return miscTexts.GetText(id); }

    /// The records of all logs but those that hold times and addresses.
    std::vector<std::pair<LogRecordType, std::string>> Fragments() {
        std::vector<std::pair<LogRecordType, std::string>> fragments;
        for (const LoggedSession& log : Logs()) {
            for (const auto& [type, data] : log.records) {
                if (type != LogRecordType::TcpAddresses) fragments.emplace_back(type, data);
            }
        }
        return fragments;
    }
};

/// Plays the dialogue, after making sure that the logs do not depend on how it is cut.
template <class Parser>
std::unique_ptr<Played<Parser>> PlayEveryWay(const Dialogue& dialogue) {
    const auto byteByByte = Played<Parser>(dialogue, Cut::ByteByByte).Fragments();
    const auto atRandom = Played<Parser>(dialogue, Cut::AtRandom).Fragments();
    auto whole = std::make_unique<Played<Parser>>(dialogue);
    EXPECT_EQ(byteByByte, whole->Fragments());
    EXPECT_EQ(atRandom, whole->Fragments());
    return whole;
}

struct ConditionCase {
    Condition condition;
    CRuleParam param;
    size_t alerts;
};

inline CRuleParam Word(std::string text) {
    return CRuleParam::OfText(std::move(text));
}

/// Each case is the only event, for the sessions of the mask.
template <class Parser>
void ExpectAlerts(const Dialogue& dialogue, uint32_t mask, std::initializer_list<ConditionCase> cases) {
    for (const auto& [condition, param, alerts] : cases) {
        for (const Cut cut : kAllCuts) {
            EXPECT_EQ(Played<Parser>(dialogue, cut, {condition, {param}, mask}).Alerts().size(), alerts)
                << "condition " << static_cast<int>(condition) << " '" << param.text << "' " << param.number1;
        }
    }
}

}  // namespace ql::test
