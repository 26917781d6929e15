// Gives each frame its verdict, and blocks on the spot what the verdict forbids.
#pragma once

#include <vector>

#include "driver/Injector.h"
#include "driver/inspect/Inspector.h"

namespace ql {

/// All that the driver's commands load.
struct DriverTables {
    static constexpr size_t kMostDynBlockers = 65536;

    PolicyTable policies;
    UrlList urls;
    NetGameMask games;
    FlowTable<Endpoint> dynBlockers{kMostDynBlockers};  ///< the client of each blocked TCP connection
};

class Judge {
public:
    explicit Judge(DriverTables& tables) : m_tables(tables), m_inspector(tables.urls) {}

    Verdict Decide(const Frame& frame, Injector& injector, Duration now);

private:
    /// A frame with ports, while it is being judged.
    struct Case {
        const Frame& frame;
        Injector& injector;
        Duration now;
        bool fromClient = true;
    };

    struct FirstFragment {
        uint64_t datagram = 0;
        Duration seen{};
        Verdict verdict;
    };

    Verdict DecideByPorts(Case current);
    const Policy& PolicyOf(const Case& current, int32_t serviceId);
    bool ResetIfBlocked(const Case& current);
    // Called only while games are blocked, and for a policy with blockers.
    std::optional<Verdict> BlockNetGame(Case current, bool hasService);
    std::optional<Verdict> BlockByPolicy(const Case& current, const Policy& policy);
    void BlockTcp(const Case& current, std::string_view text);
    Verdict BlockUdp(const Case& current, Verdict report);

    static constexpr size_t kMostBlockedUdpFlows = 65536;
    static constexpr size_t kFragmentSlots = 4096;

    DriverTables& m_tables;
    Inspector m_inspector;
    FlowTable<bool> m_reportedUdpFlows{kMostBlockedUdpFlows};
    std::vector<FirstFragment> m_firstFragments = std::vector<FirstFragment>(kFragmentSlots);
};

}  // namespace ql
