#include "rules/Filter.h"

#include "driver/CaptureDriver.h"
#include "rules/ServicesTable.h"

namespace ql {
namespace {

// Counted downwards, below the ids of the DNS capture filters.
constexpr uint32_t kFirstTestFilterId = 0x7FFFFFD0;

}  // namespace

void CFilter::AddToDriver(CaptureDriver& driver) const {
    if (row.deleted) return;
    driver.AddCaptureFilter({.id = static_cast<uint32_t>(row.id),
                             .clientId = row.clientId,
                             .serverId = row.serverId,
                             .serviceId = row.serviceId,
                             .exclude = true,
                             .active = IsActive()});
}

void CFilterTable::AddAllToDriver(CaptureDriver& driver) {
    const std::lock_guard lock(m_pushMutex);
    for (const FilterPtr& filter : All()) filter->AddToDriver(driver);
    m_sent.Forget();
}

DnsFlags CFilterTable::PushStates(CaptureDriver& driver) {
    const std::lock_guard lock(m_pushMutex);
    DnsFlags filtered;
    std::vector<FilterState> states;
    for (const FilterPtr& filter : All()) {
        if (filter->row.deleted) continue;
        if (filter->IsEnabled()) filtered.SetFor(*filter->service, true);
        const bool active = filter->IsActive();
        if (m_sent.UpdateActiveState(filter->row.id, active)) {
            states.push_back({static_cast<uint32_t>(filter->row.id), active});
        }
    }
    if (!states.empty()) driver.SetFilterStates(states);
    return filtered;
}

void ExcludeServicesOutsideMask(CaptureDriver& driver, const CServicesTable& services, uint32_t protocolMask) {
    uint32_t filterId = kFirstTestFilterId;
    for (const ServicePtr& service : services.All()) {
        if ((protocolMask >> static_cast<int>(service->GetSessionType()) & 1) != 0) continue;
        driver.AddCaptureFilter({.id = filterId--, .serviceId = service->id, .exclude = true, .active = true});
    }
}

}  // namespace ql
