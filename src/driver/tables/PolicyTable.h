// The services, network objects, capture filters and blockers that the rules have loaded, and what they mean for the
// traffic between two stations. That meaning is worked out once and cached, so no frame walks the tables.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "driver/tables/NetObjectTable.h"
#include "driver/tables/UrlList.h"

namespace ql {

/// A blocker of any kind.
struct Blocker {
    BlockerKind kind = BlockerKind::Connection;
    int32_t eventId = 0;
    int32_t clientId = 0;
    std::optional<int32_t> serverId;
    std::optional<int32_t> serviceId;
    bool passThrough = false;
    std::string text;

    uint32_t sizeLimit = 0;
    UrlTraits offence;
    ProxyScheme scheme = ProxyScheme::Http;
    std::string hostEnding;

    bool active = false;
};

/// What a request must show for one of a policy's blockers to hit it: most requests show none of it.
struct RequestBlockerTraits {
    /// Some blocker may hit any request.
    bool anyRequest = false;
    /// One bit for each scheme that a proxy-target blocker asks for.
    uint32_t proxySchemes = 0;
    /// The smallest limit of the blockers of uploads.
    std::optional<uint32_t> smallestUpload;

    void Add(const Blocker& blocker);
    bool MayHit(HttpMethod method, std::optional<ProxyScheme> scheme, uint64_t bytes) const {
        return anyRequest || (scheme && (proxySchemes & SchemeBit(*scheme)) != 0) ||
               (smallestUpload && method != HttpMethod::Get && bytes > *smallestUpload);
    }

    static uint32_t SchemeBit(ProxyScheme scheme) { return 1U << static_cast<uint32_t>(scheme); }
};

struct Policy {
    bool excluded = false;
    bool parse = false;
    bool readsRequests = false;
    bool readsMessages = false;
    std::vector<const Blocker*> blockers;  ///< the active ones, in the order in which they are tried
    /// Of those, in the same order, the ones that may hit a segment without a request: most segments carry none.
    std::vector<const Blocker*> blockersWithoutRequest;
    RequestBlockerTraits requestTraits;  ///< of all the blockers
};

class PolicyTable {
public:
    struct ServiceHit {
        int32_t id = 0;
        bool fromClient = false;
    };

    void ResetServices();
    void AddService(const DRVSERVICE& service);

    NetObjectTable& EditNetObjects();

    void ResetFilters();
    void AddFilter(const CaptureFilterRecord& filter);
    void SetFilterState(const FilterState& state);

    void ResetBlockers(std::initializer_list<BlockerKind> kinds);
    void AddBlocker(Blocker blocker);
    void SetBlockerState(const BlockerState& state);

    std::optional<ServiceHit> FindService(IpProtocol protocol, uint16_t sourcePort, uint16_t destPort) const {
        const auto hit = m_ports.Find(protocol, sourcePort, destPort);
        return hit ? std::optional(ServiceHit{static_cast<int32_t>(hit->index), hit->fromClient}) : std::nullopt;
    }

    /// Lasts until the next call of any operation.
    const Policy& PolicyFor(const StationAddress& client, const StationAddress& server, int32_t serviceId) {
        const Question question{client, server, serviceId};
        // Most frames belong to the same pair of stations as the one before, so that case is answered here.
        if (const Cached& last = m_cache[m_lastSlot]; last.revision == m_revision && last.question == question)
            return last.policy;
        return CachedPolicy(question);
    }

private:
    struct Question {
        StationAddress client;
        StationAddress server;
        int32_t serviceId = 0;

        // Asked for every frame. The fields leave no gaps, so equal questions are equal words.
        bool operator==(const Question& other) const {
            const auto mine = Words(*this);
            const auto theirs = Words(other);
            return ((mine[0] ^ theirs[0]) | (mine[1] ^ theirs[1]) | (mine[2] ^ theirs[2])) == 0;
        }

    private:
        static std::array<uint64_t, 3> Words(const Question& question) {
            std::array<uint64_t, 3> words;
            std::memcpy(words.data(), &question, sizeof question);
            return words;
        }
    };
    static_assert(sizeof(Question) == 3 * sizeof(uint64_t) && std::has_unique_object_representations_v<Question>);

    struct Cached {
        Question question;
        uint64_t revision = 0;
        Policy policy;
    };

    struct PlacedBlocker {
        const Blocker* blocker;
        int32_t serverId;
        size_t turn;  // in the order in which blockers are tried
    };

    struct Candidates {
        std::vector<CaptureFilterRecord> exclusions;
        std::vector<CaptureFilterRecord> overrides;
        std::vector<CaptureFilterRecord> events;
        std::vector<PlacedBlocker> blockers;
    };

    /// The active filters and blockers of one service. Most events name one client by its address; those are filed
    /// under it, so that a flood of new stations does not try them all.
    struct ServiceRules {
        Candidates forAnyClient;
        std::unordered_map<Ipv4Address, Candidates> byClientAddress;
    };

    const Policy& CachedPolicy(const Question& question);
    void RulesChanged();
    void IndexByService();
    void IndexBlocker(const Blocker& blocker, size_t turn);
    Candidates& CandidatesFor(int32_t serviceId, int32_t clientId);
    void WorkOut(const Question& question, Policy& policy);

    static constexpr size_t kCacheSlots = 16384;

    PortMap m_ports;
    NetObjectTable m_netObjects;
    std::unordered_map<uint32_t, CaptureFilterRecord> m_filters;
    std::vector<Blocker> m_blockers;

    bool m_indexed = false;
    std::unordered_map<int32_t, ServiceRules> m_byService;
    uint64_t m_revision = 1;
    std::vector<Cached> m_cache = std::vector<Cached>(kCacheSlots);
    size_t m_lastSlot = 0;  // the one that answered last
};

}  // namespace ql
