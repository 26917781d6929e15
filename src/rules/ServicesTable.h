// All services, found by port, by id and by session type.
#pragma once

#include <atomic>

#include "rules/Service.h"

namespace ql {

/// The services by port at one moment. It never changes, so packets are classified without a lock.
class ServicePorts {
public:
    struct Hit {
        const CService* service = nullptr;
        bool fromClient = false;
    };

    explicit ServicePorts(std::vector<ServicePtr> services);

    /// As the driver decides it. No service when neither port has one.
    Hit Find(IpProtocol protocol, uint16_t sourcePort, uint16_t destPort) const {
        const auto hit = m_ports.Find(protocol, sourcePort, destPort);
        return hit ? Hit{m_services[hit->index].get(), hit->fromClient} : Hit{};
    }
    ServicePtr FindByPort(IpProtocol protocol, uint16_t port) const;

private:
    std::vector<ServicePtr> m_services;
    PortMap m_ports;
};

/// Callable from any thread. A service lives at least until RemoveAll, which happens only while tracing is stopped.
class CServicesTable : private ObjectList<const CService> {
public:
    using ObjectList::All;
    using ObjectList::FindById;
    using ObjectList::FindIf;

    void Add(ServicePtr service);
    void RemoveAll();

    /// These two pass over deleted services, and answer null when there is none.
    ServicePtr FindByPort(IpProtocol protocol, uint16_t port) const { return Ports()->FindByPort(protocol, port); }
    ServicePtr FindBySessionType(SessionType type) const;

    /// For work per packet: keep it, and ask again when the revision has changed.
    std::shared_ptr<const ServicePorts> Ports() const;
    uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }

    /// With `sniffDns` the DNS services are always parsed, so that names are learned from their answers.
    void AddToDriver(CaptureDriver& driver, bool sniffDns) const;

private:
    void ForgetPorts();

    mutable std::mutex m_portsMutex;
    mutable std::shared_ptr<const ServicePorts> m_ports;  ///< built when first asked for
    std::atomic<uint64_t> m_revision = 0;
};

}  // namespace ql
