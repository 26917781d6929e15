// A running capture driver on a make-believe interface: feed it frames, and see what it delivers and sends.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "driver/CaptureDriver.h"
#include "driver/support/Frames.h"
#include "platform/Clock.h"

namespace ql::test {

/// A capture record that owns its bytes; the views of the base are empty.
struct KeptRecord : CaptureRecord {
    IpHeader Ip() const { return ReadIpHeader(datagramBytes).value(); }
    TcpHeader Tcp() const { return ReadTcpHeader(Ip().payload).value(); }

    ByteBuffer linkBytes;
    ByteBuffer datagramBytes;
};

class RecordingSink : public FrameSink {
public:
    bool StorePacket(const CaptureRecord& record) override;
    void Flush() override {}
    bool WaitForRoom(Duration timeout) override;
    void CountFrames(FrameFate fate, uint64_t frames) override { fates[static_cast<size_t>(fate)] += frames; }
    void OnEndOfFiles() override { ended = true; }

    /// What was delivered since the last call.
    std::vector<KeptRecord> Take();

    std::atomic<bool> hasRoom = true;
    std::atomic<uint64_t> refusals = 0;
    uint64_t Counted(FrameFate fate) const { return fates[static_cast<size_t>(fate)]; }

    std::array<std::atomic<uint64_t>, kFrameFates> fates{};
    std::atomic<bool> ended = false;

private:
    std::mutex m_mutex;
    std::vector<KeptRecord> m_records;
};

class DriverRig {
public:
    static constexpr MacAddress kAdapterMac{{2, 0xAD, 0, 0, 0, 1}};

    /// The driver is open, with empty tables, and tracing.
    DriverRig();
    ~DriverRig();

    /// Returns what the driver delivered for these frames.
    std::vector<KeptRecord> Feed(const Frames& frames);

    /// What the driver sent since the last call: frames on the wire, and datagrams through this machine's IP stack.
    Frames TakeSent();
    Frames TakeSentThroughHost();

    RecordingSink sink;
    CaptureDriver driver;

private:
    class Wire;

    Wire* m_wire;
};

}  // namespace ql::test
