#include "app/OptionChanges.h"

#include <algorithm>

#include "app/KTAApp.h"
#include "platform/Error.h"

namespace ql {
namespace {

std::vector<Subnet> AsSet(std::vector<Subnet> subnets) {
    const auto less = [](const Subnet& a, const Subnet& b) {
        return std::pair(a.address, a.mask) < std::pair(b.address, b.mask);
    };
    std::ranges::sort(subnets, less);
    subnets.erase(std::unique(subnets.begin(), subnets.end()), subnets.end());
    return subnets;
}

bool HasStations(WorkspaceData& data) {
    return data.clients.Count() != 0 || data.servers.Count() != 0;
}

}  // namespace

void OptionChanges::SetNetwork(NetworkChange change) {
    Raise(ChangeLevel::Network);
    m_network = std::move(change);
}

bool IsSameNetwork(const NetworkDefinition& live, const NetworkChange& change) {
    return live.dynamicIpAssignment == change.dynamicIpAssignment && AsSet(live.subnets) == AsSet(change.subnets);
}

ChangeWork PlanChanges(CKTAApp& app, const OptionChanges& changes, ChangeQuestions& questions) {
    ChangeWork work{.rereadOptions = !changes.IsEmpty()};
    const std::optional<NetworkChange>& network = changes.Network();
    if (network && !IsSameNetwork(app.Data().network.Definition(), *network) &&
        (!HasStations(app.Data()) || questions.ConfirmClear())) {
        work.install = network;
    }
    // The clearing restarts tracing anyway.
    work.restart = changes.Has(ChangeLevel::Restart) && !work.install &&
                   app.GetTracing().State() != TracingState::Stopped && questions.ConfirmRestart();
    return work;
}

void CarryOut(CKTAApp& app, const ChangeWork& work, const std::function<void()>& clearing) {
    if (work.rereadOptions) app.GetEngine().rules.ReadOptions();
    if (work.install) {
        bool saved = true;
        app.ClearWorkspace(ClearScope::Everything, clearing, [&] {
            NetworkDefinition definition = app.Data().network.Definition();
            definition.subnets = work.install->subnets;
            definition.dynamicIpAssignment = work.install->dynamicIpAssignment;
            saved = app.Data().network.SetDefinition(std::move(definition));
        });
        if (!saved) throw Error("The new network definition is in force, but it could not be saved.");
    } else if (work.restart) {
        app.GetTracing().Restart();
    }
}

}  // namespace ql
