// From the configured list of names to open adapters.
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>

#include "core/Ascii.h"
#include "core/Format.h"
#include "driver/CaptureDriver.h"
#include "driver/adapters/Adapter.h"

namespace ql {
namespace {

constexpr std::string_view kFilePrefix = "file:";

// A ring of 64 MB rides out a fifth of a second at 1 Gbit/s. Several interfaces share that much, down to a floor.
constexpr size_t kAllRingsBytes = 64 << 20;
constexpr size_t kLeastRingBytes = 16 << 20;

std::vector<std::string> InterfacesThatAreUp() {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, &freeifaddrs);

    std::vector<std::string> names;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        const bool isLink = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET;
        if (isLink && (entry->ifa_flags & (IFF_UP | IFF_LOOPBACK)) == IFF_UP) names.emplace_back(entry->ifa_name);
    }
    return names;
}

std::unique_ptr<Adapter> OpenAdapter(const std::string& name, size_t number, size_t count) {
    if (number >= kMaxAdapters) {
        throw AdapterError(AdapterCode::OpenFailed,
                           Format("%s is left out: at most %u adapters can be read.", name, kMaxAdapters));
    }
    if (name.starts_with(kFilePrefix)) return OpenFileAdapter(name.substr(kFilePrefix.size()));
    return OpenRingAdapter(name, std::max(kAllRingsBytes / count, kLeastRingBytes));
}

}  // namespace

std::vector<std::string> ParseAdapterList(std::string_view list) {
    std::vector<std::string> names;
    for (const std::string_view piece : Split(list, ",")) {
        if (!Trim(piece).empty()) names.emplace_back(Trim(piece));
    }
    return names.empty() ? InterfacesThatAreUp() : names;
}

std::vector<std::unique_ptr<Adapter>> OpenAdapters(const std::vector<std::string>& names, AdapterStatus& status) {
    std::vector<std::unique_ptr<Adapter>> adapters(std::min(names.size(), kMaxAdapters));
    for (size_t number = 0; number < names.size(); ++number) {
        AdapterStatus::Entry entry{.name = names[number]};
        try {
            auto adapter = OpenAdapter(names[number], number, names.size());
            adapters[number] = std::move(adapter);
        } catch (const AdapterError& error) {
            entry.code = error.code;
            entry.reason = error.what();
        }
        status.adapters.push_back(std::move(entry));
    }
    return adapters;
}

}  // namespace ql
