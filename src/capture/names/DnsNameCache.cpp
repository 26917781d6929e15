#include "capture/names/DnsNameCache.h"

namespace ql {

bool CDnsNameCache::Add(Ipv4Address address, std::string_view name) {
    if (address.IsZero() || name.empty()) return false;
    const std::lock_guard lock(m_mutex);
    if (!m_names.try_emplace(address, name.substr(0, kMaxName)).second) return false;

    m_oldestFirst.push_back(address);
    if (m_oldestFirst.size() > kCapacity) {
        m_names.erase(m_oldestFirst.front());
        m_oldestFirst.pop_front();
    }
    if (m_added) m_added(address);
    return true;
}

std::optional<std::string> CDnsNameCache::GetName(Ipv4Address address) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_names.find(address);
    return found == m_names.end() ? std::nullopt : std::optional(found->second);
}

void CDnsNameCache::SetListener(std::function<void(Ipv4Address)> added) {
    const std::lock_guard lock(m_mutex);
    m_added = std::move(added);
}

}  // namespace ql
