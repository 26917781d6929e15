// Any dialogue against the HTTP parser and all its conditions.
#include "FuzzedDialogue.h"
#include "protocols/support/WebHarness.h"

namespace {

using namespace ql;

// Adds its events in the constructor because FuzzedHarness keeps the target for many inputs;
// adding them for each input would pile them up.
struct Target : test::WebHarness {
    Target() {
        ShowBinaries();
        // These four all look for the same word. The conditions after them compare levels or
        // numbers, so each has a parameter of its own.
        for (const Condition condition : {Condition::UrlHost, Condition::Title, Condition::PageText, Condition::File}) {
            AddEvent({.condition = condition, .params = {CRuleParam::OfText("word")}});
        }
        AddEvent({.condition = Condition::Rating, .params = {{.ratingLevels = CRatingLevels{{{{{2, 3}}, {}}}}}}});
        AddEvent({.condition = Condition::UrlCategory, .params = {{.number1 = 1}}});
        AddEvent({.condition = Condition::ActiveContent, .params = {{.number1 = 0x10F}}});
        AddEvent({.condition = Condition::TransferSize, .params = {{.number2 = 300}}});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return test::PlayFuzzedDialogue<Target>({data, size});
}
