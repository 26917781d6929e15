// The capture driver: reads frames from the adapters, judges each by the tables that the rules have loaded, blocks what
// is forbidden at once, and delivers the rest to a sink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/AdapterStatus.h"
#include "driver/CaptureRecord.h"
#include "driver/Records.h"

namespace ql {

class Adapter;

/// The adapter names in a comma-separated list: interface names, and "file:PATH" for capture files. An empty list
/// stands for every interface that is up, but loopback.
std::vector<std::string> ParseAdapterList(std::string_view list);

/// One object serves every tracing. Opening, starting, stopping and closing belong to one thread. All other commands
/// may come from any thread, act on the next frame, and return false, doing nothing, while the driver is not open.
class CaptureDriver {
public:
    static constexpr uint32_t kVersion = 0x01040103;

    CaptureDriver();
    ~CaptureDriver();

    /// Opens with empty tables and all modes off. Throws `Error`, saying which and why, when no adapter opens.
    AdapterStatus OpenDriver(const std::vector<std::string>& adapterNames);
    void OpenDriver(std::vector<std::unique_ptr<Adapter>> adapters);
    void CloseDriver();
    bool IsOpen() const;

    /// Starts the reader thread; files are read from this moment, one after the other.
    bool StartTracing(FrameSink& sink);
    /// Returns when the sink will not be called again.
    void StopTracing();

    /// By adapter number; all zero for a file and for an unused number.
    std::array<MacAddress, kMaxAdapters> GetAdapterInfo() const;
    bool ReadsOnlyFiles() const;
    DriverStatistics GetDriverStatistics() const;

    /// Modes. Counting and blocking go on in all of them. A suspended file holds its place instead of losing frames.
    bool SuspendCapture();
    bool ResumeCapture();
    bool SetMonitoredOnly(bool on);             // withholds what is for statistics only, except ICMP
    bool SetMonitoredOnlyNoDetection(bool on);  // withholds ICMP too
    bool SetGVCPAgents(bool sniffUserNames);
    bool SetNetGameBlocking(NetGameMask games);

    /// Sent frames bear the impersonated peer's MAC address; after this the adapter's own, unless blocking is stealthy.
    bool UseAdapterSourceAddress();
    bool SetStealthBlocking();

    bool ResetServiceTable();
    bool AddService(const DRVSERVICE& service);

    bool ResetNetObjects();
    bool AddNetObject(const NetObjectRecord& object);
    bool AddNetGroup(const NetGroupRecord& member);
    bool SetUserNetObjectAddress(int32_t objectId, Ipv4Address address, bool add);

    bool ResetCaptureFilters();
    bool AddCaptureFilter(const CaptureFilterRecord& filter);
    bool SetFilterStates(std::span<const FilterState> states);

    bool ResetBlockFilters();     // connection and proxy blockers
    bool ResetURLBlockFilters();  // URL blockers and the URL list
    bool ResetSMTPBlockFilters();
    bool ResetHTTPBlockFilters();
    bool AddBlockFilter(const BlockFilterRecord& blocker);
    bool AddURLBlockFilter(const UrlBlockFilterRecord& blocker);
    bool AddTextBlockFilter(const TextBlockFilterRecord& blocker);
    bool AddSMTPBlockFilter(const SmtpBlockFilterRecord& blocker);
    bool AddHTTPBlockFilter(const HttpBlockFilterRecord& blocker);
    bool SetBlockerStates(std::span<const BlockerState> states);

    /// The URL list. An entry serves direct and proxied requests alike; `site` may be empty, or a whole URL.
    bool AddCategoryURL(Ipv4Address server, std::string_view site, std::string_view path, uint32_t category1,
                        uint32_t category2);
    bool AddActiveURL(Ipv4Address server, std::string_view site, std::string_view path, uint32_t mask1, uint32_t mask2);
    bool AddRatedURL(Ipv4Address server, std::string_view site, std::string_view path, const CRatingLevels& levels);

    bool AddDynBlocker(const DynBlockerRecord& connection);

    /// Sends an untagged Ethernet frame (see BlockFrames.h) with the source address and VLAN tags that the wire needs.
    /// A file sends nothing and succeeds.
    bool SendPacket(uint8_t adapter, ByteView frame);

private:
    struct State;

    std::unique_ptr<State> m_state;
};

}  // namespace ql
