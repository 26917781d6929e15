// Filters keep a combination of client, server and service out of the capture.
#pragma once

#include "rules/SentStates.h"
#include "rules/Service.h"
#include "rules/db/PolicyRows.h"

namespace ql {

class CServicesTable;

struct CFilter {
    FilterRow row;
    ServicePtr service;

    bool IsEnabled() const { return !row.deleted && !row.disabled; }
    bool IsActive() const { return IsEnabled() && row.time.IsActive(WeekMinute::Now()); }
    void AddToDriver(CaptureDriver& driver) const;
};

using FilterPtr = std::shared_ptr<const CFilter>;

class CFilterTable : public ObjectList<const CFilter> {
public:
    void Add(const FilterPtr& filter) { Append(filter->row.id, filter); }

    /// Into a driver with empty tables. The next PushStates sends every state.
    void AddAllToDriver(CaptureDriver& driver);
    /// Sends the active states that have changed, and tells which DNS services an enabled filter names.
    DnsFlags PushStates(CaptureDriver& driver);

private:
    std::mutex m_pushMutex;
    SentStates m_sent;
};

/// For the statistics test mode: excludes every service whose session type has no bit in the mask.
void ExcludeServicesOutsideMask(CaptureDriver& driver, const CServicesTable& services, uint32_t protocolMask);

}  // namespace ql
