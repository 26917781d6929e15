// Alerts a second through the executer, with the logging kind alone.
#include <cstdio>

#include "actions/kinds/ActionLog.h"
#include "actions/support/ActionRig.h"

namespace {

void Measure(const char* what, ql::ActionRig& rig, std::vector<ql::ActionPacket> packets) {
    const auto count = static_cast<double>(packets.size());
    const auto start = std::chrono::steady_clock::now();
    rig.Serve(std::move(packets));
    const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
    std::printf("%-42s %10.0f a second\n", what, count / time.count());
}

}  // namespace

int main() {
    ql::ActionRig rig;
    const auto action = rig.NewAction();
    action->Add<ql::ActionLog>().logContent.Set(ql::ActionLog::kKeepContent);
    Measure("matches filed", rig, std::vector(ql::CActionExecuter::kQueueLimit, rig.Match(action)));

    std::vector<ql::ActionPacket> ends;
    while (ends.size() < 20'000) ends.push_back(rig.SessionEnd(action));
    Measure("ended sessions recorded in their logs", rig, std::move(ends));
}
