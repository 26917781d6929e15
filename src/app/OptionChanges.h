// What a change of options touches in the running system, and the work that puts the change in force.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "store/MyNetwork.h"

namespace ql {

class CKTAApp;

/// Each level is a bit of its own: a change may raise several, and each is acted on.
enum class ChangeLevel : uint8_t {
    RuleOptions = 1,  ///< an option that the rules cache
    Restart = 2,      ///< an option read only when tracing starts
    Network = 4,      ///< the subnets or the Dynamic IP flag
};

/// A local-network definition as the user last applied it, held by value.
struct NetworkChange {
    std::vector<Subnet> subnets;
    bool dynamicIpAssignment = false;
};

/// Collects what the applied options touch, while the user edits them.
class OptionChanges {
public:
    void Raise(ChangeLevel level) { m_levels |= static_cast<uint8_t>(level); }
    bool Has(ChangeLevel level) const { return (m_levels & static_cast<uint8_t>(level)) != 0; }
    bool IsEmpty() const { return m_levels == 0; }
    /// Raises the network level; the last one applied counts.
    void SetNetwork(NetworkChange change);
    const std::optional<NetworkChange>& Network() const { return m_network; }

private:
    uint8_t m_levels = 0;
    std::optional<NetworkChange> m_network;
};

/// The questions that putting a change in force may need answered. A caller without a user answers them itself.
class ChangeQuestions {
public:
    virtual ~ChangeQuestions() = default;
    /// Tracing is to stop and the logged data to be cleared for the new network.
    virtual bool ConfirmClear() = 0;
    /// Tracing is to start again.
    virtual bool ConfirmRestart() = 0;
};

/// The work that the answers leave.
struct ChangeWork {
    bool rereadOptions = false;
    /// Stop, clear, install and save it, then restart as tracing was.
    std::optional<NetworkChange> install;
    bool restart = false;
};

/// Whether both define the same network: the same subnets in any order, and the same flag.
bool IsSameNetwork(const NetworkDefinition& live, const NetworkChange& change);

/// Asks on the caller's thread what needs asking.
ChangeWork PlanChanges(CKTAApp& app, const OptionChanges& changes, ChangeQuestions& questions);
/// May take seconds, so a window runs it on a worker; `clearing` is told when the clearing begins. Throws Error when
/// tracing cannot start again or the new network could not be saved.
void CarryOut(CKTAApp& app, const ChangeWork& work, const std::function<void()>& clearing = {});

}  // namespace ql
