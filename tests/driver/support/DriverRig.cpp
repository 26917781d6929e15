#include "driver/support/DriverRig.h"

#include <sys/eventfd.h>

#include <deque>

#include "driver/adapters/Adapter.h"
#include "platform/File.h"
#include "platform/Locked.h"
#include "platform/WorkerThread.h"

namespace ql::test {

bool RecordingSink::StorePacket(const CaptureRecord& record) {
    KeptRecord kept{record, ToBuffer(record.linkHeader), ToBuffer(record.datagram)};
    kept.linkHeader = kept.datagram = {};
    const std::lock_guard lock(m_mutex);
    m_records.push_back(std::move(kept));
    return true;
}

bool RecordingSink::WaitForRoom(Duration timeout) {
    if (hasRoom) return true;
    ++refusals;
    std::this_thread::sleep_for(timeout);
    return false;
}

std::vector<KeptRecord> RecordingSink::Take() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_records, {});
}

class DriverRig::Wire : public Adapter {
public:
    MacAddress Address() const override { return kAdapterMac; }
    std::optional<int> PollDescriptor() const override { return m_arrival.Number(); }

    std::optional<RawFrame> Next() override {
        std::unique_lock lock(m_mutex);
        if (m_waiting.empty()) {
            eventfd_t ignored = 0;
            eventfd_read(m_arrival.Number(), &ignored);
            if (std::exchange(m_isCarrying, false)) m_carried.Set();
            return std::nullopt;
        }
        m_current = std::move(m_waiting.front());
        m_waiting.pop_front();
        return RawFrame{.bytes = m_current, .checksum = ChecksumState::Unknown};
    }

    bool SendFrame(ByteView frame) override { return Keep(sent, frame); }
    bool SendThroughHost(Ipv4Address, ByteView datagram) override { return Keep(sentThroughHost, datagram); }

    // Returns when the driver has asked for more after the last frame.
    void Carry(const Frames& frames) {
        {
            const std::lock_guard lock(m_mutex);
            m_waiting.assign(frames.begin(), frames.end());
            m_isCarrying = true;
            eventfd_write(m_arrival.Number(), 1);
        }
        if (!m_carried.Wait(60s)) throw std::runtime_error("the driver does not read");
    }

    Locked<Frames> sent;
    Locked<Frames> sentThroughHost;

private:
    static bool Keep(Locked<Frames>& list, ByteView bytes) {
        list.With([bytes](Frames& frames) { frames.push_back(ToBuffer(bytes)); });
        return true;
    }

    Descriptor m_arrival{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::mutex m_mutex;
    std::deque<ByteBuffer> m_waiting;
    ByteBuffer m_current;
    bool m_isCarrying = false;
    Signal m_carried;
};

DriverRig::DriverRig() {
    auto wire = std::make_unique<Wire>();
    m_wire = wire.get();
    std::vector<std::unique_ptr<Adapter>> adapters;
    adapters.push_back(std::move(wire));
    driver.OpenDriver(std::move(adapters));
    driver.StartTracing(sink);
}

DriverRig::~DriverRig() = default;

std::vector<KeptRecord> DriverRig::Feed(const Frames& frames) {
    m_wire->Carry(frames);
    return sink.Take();
}

Frames DriverRig::TakeSent() {
    return m_wire->sent.With([](Frames& frames) { return std::exchange(frames, {}); });
}

Frames DriverRig::TakeSentThroughHost() {
    return m_wire->sentThroughHost.With([](Frames& frames) { return std::exchange(frames, {}); });
}

}  // namespace ql::test
