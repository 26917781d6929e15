#include "capture/names/AgentList.h"

#include "core/Settings.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {
namespace {

constexpr std::string_view kSection = "PDC";
constexpr std::string_view kName = "PDC";

}  // namespace

std::optional<AgentAddress> NextAgentEntry(ByteReader& in) {
    AgentAddress agent{.host = std::string(in.TerminatedText())};
    if (agent.host.empty()) return std::nullopt;
    agent.port = in.U16LE();
    if (in.Overrun()) return std::nullopt;
    return agent;
}

AgentList LoadAgentList(const CRegProfile& settings) {
    const ByteBuffer value = settings.GetBinary(kSection, kName).value_or(ByteBuffer{});
    ByteReader in(value);
    AgentList list{.useAgents = in.U8() != 0};
    while (std::optional<AgentAddress> agent = NextAgentEntry(in)) list.agents.push_back(std::move(*agent));
    return list;
}

bool SaveAgentList(CRegProfile& settings, const AgentList& list) {
    ByteBuffer value;
    ByteWriter out(value);
    out.U8(list.useAgents);
    for (const AgentAddress& agent : list.agents) {
        out.TerminatedText(agent.host);
        out.U16LE(agent.port);
    }
    out.U8(0);
    return settings.WriteBinary(kSection, kName, value);
}

}  // namespace ql
