// What actions need of the rules, which lie above them: the rules database implements these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Ids.h"

namespace ql {

struct RuleStrings {
    std::string name;
    std::string description;
    std::string action;
};

// Callable from any thread.
class RuleDirectory {
public:
    struct Event {
        std::string name;
        int32_t conditionType = 0;
    };
    struct Service {
        std::string name;
        uint8_t ipProtocol = 0;
    };

    virtual ~RuleDirectory() = default;
    // Knows the built-in events too. Empty texts for an unknown id.
    virtual RuleStrings GetRuleStrings(EventId id) const = 0;
    // Only events of the database.
    virtual std::optional<Event> DescribeEvent(EventId id) const = 0;
    virtual std::optional<Service> DescribeService(ServiceId id) const = 0;
};

// Both stations and the service are always real ones, never "any".
struct CDefineBlockerRequest {
    StationId client = 0;
    StationId server = 0;
    ServiceId service = 0;
    std::string message;

    bool operator==(const CDefineBlockerRequest&) const = default;
};

class BlockerDefiner {
public:
    virtual ~BlockerDefiner() = default;
    // Called on the executer's thread, once per alert: must not wait, and must not define the same blocker twice.
    virtual void RequestBlocker(CDefineBlockerRequest request) = 0;
};

}  // namespace ql
