// Opens the capture driver, has the rules loaded into it, and stores what it delivers for the analyzer.
//
// A tracing: StartCapture, CAnalyzer::Start, StartTracing ... StopCapture, CAnalyzer::Stop.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureContext.h"
#include "capture/intake/OverloadValve.h"
#include "capture/intake/PacketPages.h"
#include "capture/intake/ThroughputMeter.h"
#include "driver/AdapterStatus.h"
#include "platform/Prefetch.h"
#include "platform/WorkerThread.h"

namespace ql {

/// What became of the frames of a tracing. Every frame read is one of the other four.
struct FrameCounts {
    uint64_t read = 0;
    uint64_t analysed = 0;
    uint64_t filtered = 0;  ///< left out on purpose, also while the user paused
    uint64_t damaged = 0;
    uint64_t dropped = 0;  ///< lost to overload only

    bool operator==(const FrameCounts&) const = default;
};

// One thread starts and stops it; any thread may switch its modes and read its counters.
class CGrabber final : public FrameSink {
public:
    explicit CGrabber(const CaptureContext& context);
    ~CGrabber() override;

    // Opens the adapters and puts the rules and options into force; no frame is read yet. `protocolMask` is that of
    // the statistics test mode. Throws Error, saying why, and then leaves the driver closed.
    AdapterStatus StartCapture(const std::vector<std::string>& adapters,
                               std::optional<uint32_t> protocolMask = std::nullopt);
    // Lets the frames come. A file is read on only while `fileMayGoOn`, if given, says so. When all adapters are
    // files, notice::CaptureEnded follows the last frame.
    void StartTracing(std::function<bool()> fileMayGoOn = {});
    // Does nothing when stopped.
    void StopCapture();

    // The user's pause. It and the suspension under overload do not undo each other.
    void SuspendCapture();
    void ResumeCapture();
    // Each sends the options of its name to the driver; call it when they have changed.
    void SetMonitoredOnly();
    void SetNetGameBlocking();

    bool IsLocalAdapterAddress(MacAddress mac) const;

    uint64_t GetThroughput() const { return m_throughput.BytesPerSecond(); }
    // With what waits in the parsers' queues.
    size_t GetPageMemoryInUse() const { return m_valve.BytesInUse(); }
    // Since StartCapture.
    FrameCounts GetFrameCounts() const;
    uint64_t GetDropped() const { return GetFrameCounts().dropped; }

    // The analyzer's side.
    PacketPages& Pages() { return m_pages; }
    OverloadValve& Valve() { return m_valve; }
    // Delivered frames that the analyzer found damaged or had no room for.
    void CountRejected(FrameFate fate, uint64_t frames);

    // The driver's side.
    bool StorePacket(const CaptureRecord& record) override;
    void Flush() override;
    bool WaitForRoom(std::chrono::milliseconds timeout) override;
    void CountFrames(FrameFate fate, uint64_t frames) override;
    void OnEndOfFiles() override;

private:
    AdapterStatus OpenDriver(const std::vector<std::string>& adapters);
    void ConfigureDriver(std::optional<uint32_t> protocolMask);
    void ApplyModes(DeliveryModes modes);
    bool WarnOfOverload();
    void RefresherThread(const std::stop_token& stop);

    const CaptureContext m_context;
    OverloadValve m_valve;
    PacketPages m_pages{m_valve};
    // The analyzer reads it for every frame, so it keeps off the lines that the driver's thread writes.
    alignas(kCacheLine) std::vector<MacAddress> m_adapterMacs;
    std::function<bool()> m_fileMayGoOn;
    std::atomic<bool> m_userSuspended = false;

    // The driver's thread counts here, and adds to the shared counters once a batch.
    alignas(kCacheLine) std::array<uint64_t, kFrameFates> m_unflushedFates{};
    uint64_t m_unflushedBytes = 0;
    mutable ThroughputMeter m_throughput;
    std::array<std::atomic<uint64_t>, kFrameFates> m_fates{};
    std::atomic<uint64_t> m_rejectedDamaged = 0;
    std::atomic<uint64_t> m_rejectedDropped = 0;
    WorkerThread m_refresher;
};

}  // namespace ql
