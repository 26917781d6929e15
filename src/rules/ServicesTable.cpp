#include "rules/ServicesTable.h"

namespace ql {
namespace {

// Counted downwards, far from the ids of the Filters table.
constexpr uint32_t kFirstDnsFilterId = 0x7FFFFFF0;

}  // namespace

ServicePorts::ServicePorts(std::vector<ServicePtr> services) : m_services(std::move(services)) {
    std::erase_if(m_services, [](const ServicePtr& service) { return service->deleted; });
    for (uint32_t index = 0; index < m_services.size(); ++index) {
        for (const PortRange range : m_services[index]->ranges) m_ports.Add(m_services[index]->protocol, range, index);
    }
}

ServicePtr ServicePorts::FindByPort(IpProtocol protocol, uint16_t port) const {
    const auto index = m_ports.FindByPort(protocol, port);
    return index ? m_services[*index] : nullptr;
}

void CServicesTable::Add(ServicePtr service) {
    const ServiceId id = service->id;
    Append(id, std::move(service));
    ForgetPorts();
}

void CServicesTable::RemoveAll() {
    Clear();
    ForgetPorts();
}

ServicePtr CServicesTable::FindBySessionType(SessionType type) const {
    return FindIf([type](const CService& service) { return !service.deleted && service.GetSessionType() == type; });
}

std::shared_ptr<const ServicePorts> CServicesTable::Ports() const {
    const std::lock_guard lock(m_portsMutex);
    if (!m_ports) m_ports = std::make_shared<const ServicePorts>(All());
    return m_ports;
}

void CServicesTable::ForgetPorts() {
    const std::lock_guard lock(m_portsMutex);
    m_ports.reset();
    ++m_revision;
}

void CServicesTable::AddToDriver(CaptureDriver& driver, bool sniffDns) const {
    uint32_t filterId = kFirstDnsFilterId;
    for (const ServicePtr& service : All()) {
        service->AddToDriver(driver);
        const ParserId parser = service->parser.parserId;
        if (sniffDns && (parser == ParserId::DnsTcp || parser == ParserId::DnsUdp)) {
            service->AddCaptureFilter(driver, filterId--);
        }
    }
}

}  // namespace ql
