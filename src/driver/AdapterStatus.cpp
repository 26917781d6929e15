#include "driver/AdapterStatus.h"

#include "core/Trace.h"

namespace ql {

bool AdapterStatus::Check() const {
    size_t opened = 0;
    for (size_t index = 0; index < adapters.size(); ++index) {
        const Entry& adapter = adapters[index];
        if (adapter.code == AdapterCode::Opened) {
            ++opened;
            continue;
        }
        TraceWrite("Adapter #%u failed to open. ( Error code: %s )\r\n", index + 1, GetStatusText(adapter.code));
        TraceWrite("%s\r\n", adapter.reason);
    }
    if (opened < adapters.size()) {
        TraceWrite("Opened %u adapters from %u.\r\n", opened, adapters.size());
        if (opened > 0) TraceWrite("Trace start\r\n");
    }
    return opened > 0;
}

std::string AdapterStatus::DescribeFailures() const {
    std::string lines;
    for (const Entry& adapter : adapters) {
        if (adapter.code != AdapterCode::Opened) lines += (lines.empty() ? "" : "\n") + adapter.reason;
    }
    return lines;
}

std::string_view AdapterStatus::GetStatusText(AdapterCode code) {
    switch (code) {
        case AdapterCode::NoMemory:
            return "NDIS_STATUS_RESOURCES\n";
        case AdapterCode::NotFound:
            return "NDIS_STATUS_ADAPTER_NOT_FOUND\n";
        case AdapterCode::UnsupportedMedia:
            return "NDIS_STATUS_UNSUPPORTED_MEDIA\n";
        case AdapterCode::OpenFailed:
            return "NDIS_STATUS_OPEN_FAILED\n";
        case AdapterCode::Opened:
            break;
    }
    return {};
}

}  // namespace ql
