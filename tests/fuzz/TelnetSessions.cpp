// Any dialogue against the Telnet parser and its conditions.
#include "FuzzedDialogue.h"
#include "protocols/telnet/ParserTELNET.h"

namespace {

using namespace ql;

// The first two events look for a text, in what the server sends and in the user name; a failed
// login needs no parameter.
struct Target : test::ParserHarness {
    Target() {
        Use<CParserTELNET>();
        AddEvent({.condition = Condition::ServerText, .params = {CRuleParam::OfText("two words")}});
        AddEvent({.condition = Condition::User, .params = {CRuleParam::OfText("root")}});
        AddEvent({.condition = Condition::LoginFailure});
    }
};

}  // namespace

// Sessions are closed after each input, though the harness itself stays for further runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return test::PlayFuzzedDialogue<Target>({data, size});
}
