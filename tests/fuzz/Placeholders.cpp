// The first line is an action's text, the rest a captured value: no value may add an argument or a line.
#include "actions/Placeholders.h"

#include <algorithm>

#include "actions/support/ActionRig.h"
#include "core/Ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ql::ActionRig rig;
    static ql::ActionPacket packet = rig.Match(nullptr);
    const ql::CPlaceholderExpander expander(packet, rig.services.tables);
    const auto [text, value] = ql::SplitOnce(ql::AsText({data, size}), '\n');

    packet.virusName = "plain";
    const size_t arguments = expander.ExpandArguments(text).size();
    packet.virusName = value;
    if (expander.ExpandArguments(text).size() != arguments) __builtin_trap();
    if (std::ranges::any_of(expander.Expand("$(VirusName)"), ql::IsControl)) __builtin_trap();
    return 0;
}
