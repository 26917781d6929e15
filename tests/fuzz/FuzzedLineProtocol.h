// The target for a line protocol, with an event for each of the conditions.
#pragma once

#include "FuzzedDialogue.h"

namespace ql::test {

// All conditions share one parameter that has text, bytes and numbers filled in, so each finds a
// value in whichever field it reads.
template <class Parser>
struct LineProtocolTarget : ParserHarness {
    LineProtocolTarget() {
        // Low enough for a short dialogue to reach: a turn has at most 127 bytes, so six full
        // turns make 762. Set before the parser is put in place.
        home.options.maxSmtpFragment = home.options.maxPopFragment = 700;
        Use<Parser>();
        CRuleParam param = CRuleParam::OfText("two words");
        param.data = ToBuffer(AsBytes("reply"));
        param.number1 = param.number2 = 999;
        for (const Condition condition :
             {Condition::ServerText, Condition::Text, Condition::RequestReply, Condition::LongRequest, Condition::User,
              Condition::File, Condition::From, Condition::Recipient, Condition::Subject, Condition::Body,
              Condition::MessageSize, Condition::Encrypted, Condition::ForeignPort, Condition::SiteCommand,
              Condition::Group, Condition::ForgedSender, Condition::LoginFailure}) {
            AddEvent({.condition = condition, .params = {param}});
        }
    }
};

}  // namespace ql::test
