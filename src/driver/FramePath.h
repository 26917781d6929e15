// The way of a frame from its adapter to the sink: decoded, judged, counted and, as the modes allow, delivered.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "driver/CableForm.h"
#include "driver/Judge.h"

namespace ql {

/// What may be switched and read without the driver's lock, also from inside the sink.
struct DriverPanel {
    struct Tally {
        std::atomic<uint64_t> bytes = 0;
        std::atomic<uint64_t> sessions = 0;
    };

    void ClearModes() { suspended = monitoredOnly = noDetection = sniffUserNames = false; }
    void ClearCounters();

    std::atomic<bool> suspended = false;
    std::atomic<bool> monitoredOnly = false;
    std::atomic<bool> noDetection = false;
    std::atomic<bool> sniffUserNames = false;

    std::atomic<uint64_t> totalBytes = 0;
    Tally toParse;
    Tally excluded;
    Tally statisticsOnly;
};

/// Not locked: the driver lets one thread in at a time.
class FramePath {
public:
    /// `adapters` is by adapter number and may have empty places.
    FramePath(std::vector<std::unique_ptr<Adapter>> adapters, DriverPanel& panel);

    DriverTables& Tables() { return m_tables; }
    const std::vector<std::unique_ptr<Adapter>>& Adapters() const { return m_adapters; }

    struct BatchRead {
        size_t frames = 0;
        bool hasMore = false;  // false when the adapter had no more
    };

    /// Takes a batch of frames from an adapter.
    BatchRead ReadBatch(uint8_t adapter, FrameSink& sink);

    bool SendPacket(uint8_t adapter, ByteView frame);
    void UseAdapterSourceAddress();
    void SetStealthBlocking();

private:
    void Process(const RawFrame& raw, CaptureRecord record, FrameSink& sink, Duration now);
    void Count(Verdict::Way way);
    FrameFate Deliver(const Verdict& verdict, CaptureRecord record, FrameSink& sink);
    bool IsWithheld(Verdict::Way way) const;
    void SetSourceAddress(SourceAddress source);

    std::vector<std::unique_ptr<Adapter>> m_adapters;
    DriverPanel& m_panel;
    SentFrames m_sent;
    std::vector<std::unique_ptr<Injector>> m_injectors;
    bool m_stealth = false;
    DriverTables m_tables;
    Judge m_judge{m_tables};
    CableForm m_cableForm;
    Frame m_frame;
};

}  // namespace ql
