// Feeds a series of frames, each after its 16-bit length, through the driver with a blocker of every kind loaded.
#include <cstdlib>

#include "driver/FramePath.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

// Hands out the frames of one input. Load starts a new input, and Next returns nullopt once it is
// used up, which ends the reading loop below.
class FuzzedAdapter : public Adapter {
public:
    Media GetMedia() const override { return m_media; }
    std::optional<int> PollDescriptor() const override { return -1; }

    void Load(ByteView input) {
        m_input = ByteReader(input);
        // One byte sets both values: 7 gives media 7 % 3 = 1 and checksum state 7 / 3 % 3 = 2.
        const uint8_t choice = m_input.U8();
        m_media = static_cast<Media>(choice % 3);
        m_checksum = static_cast<ChecksumState>(choice / 3 % 3);
    }

    std::optional<RawFrame> Next() override {
        if (m_input.AtEnd()) return std::nullopt;
        const size_t length = m_input.U16BE();
        // A length beyond the input is cut to what remains: a length of 64 with 10 bytes left
        // gives a frame of 10.
        m_frame = ToBuffer(m_input.Bytes(std::min(length, m_input.Remaining())));
        return RawFrame{.bytes = m_frame, .checksum = m_checksum};
    }

private:
    ByteReader m_input{{}};
    Media m_media = Media::Ethernet;
    ChecksumState m_checksum = ChecksumState::Unknown;
    ByteBuffer m_frame;
};

// Whatever came in, what goes out must be well-formed.
class CheckingSink : public FrameSink {
    bool StorePacket(const CaptureRecord& record) override {
        const auto ip = ReadIpHeader(record.datagram);
        // The length in the header must be exactly that of the datagram, so neither link padding
        // nor a cut datagram may get this far.
        if (!ip || ip->totalLength != record.datagram.size() || record.datagram.size() > kMaxDatagramSize) std::abort();
        // The link header must still be readable as one of its own media.
        if (record.linkHeader.size() > kMaxLinkHeaderSize || !ReadLinkHeader(record.media, record.linkHeader))
            std::abort();
        // There is no result to compare here; the options are read only to see that any bytes in
        // them can be parsed.
        if (const auto tcp = ReadTcpHeader(ip->payload)) ReadWindowScale(tcp->options);
        return true;
    }
    void Flush() override {}
    bool WaitForRoom(Duration) override { return true; }
    void CountFrames(FrameFate, uint64_t) override {}
    void OnEndOfFiles() override {}
};

void LoadRules(DriverTables& tables) {
    using enum BlockerKind;
    tables.games = {.doom = true, .quake = true};
    // The blockers below name server 0 and services 0 and 1, so these entries must have those
    // numbers.
    tables.policies.EditNetObjects().Add({.id = 0});
    tables.policies.AddService({0, IpProtocol::Tcp, {{1, 1023}}});
    tables.policies.AddService({1, IpProtocol::Udp, {{1, 1023}}});
    // Category 1 is also the offence of the blockers below.
    tables.urls.Add({}, "a", "/b/", {UrlCategory, 1});
    for (const BlockerKind kind : {SmtpSize, HttpSize, UrlCategory, ProxyText, Connection}) {
        // The Connection blocker goes with the UDP service 1, the other four with the TCP service
        // 0.
        tables.policies.AddBlocker({.kind = kind,
                                    .serverId = 0,
                                    .serviceId = kind == Connection ? 1 : 0,
                                    .text = "no",
                                    .sizeLimit = 300,
                                    .offence = {UrlCategory, 1},
                                    .hostEnding = "z",
                                    .active = true});
    }
}

struct Subject {
    Subject() { LoadRules(path.Tables()); }

    static std::vector<std::unique_ptr<Adapter>> OneAdapter() {
        std::vector<std::unique_ptr<Adapter>> adapters;
        adapters.push_back(std::make_unique<FuzzedAdapter>());
        return adapters;
    }

    DriverPanel panel;
    // Built from the panel, which must therefore be declared before it.
    FramePath path{OneAdapter(), panel};
    CheckingSink sink;
};

}  // namespace
}  // namespace ql

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    // Kept from run to run, so the rules are loaded only once, but flows would also carry over if
    // the clock stood still.
    static Subject subject;
    Clock::Advance(200s);  // the flows of the last input expire
    // The cast holds because OneAdapter puts a FuzzedAdapter, and nothing else, in the list.
    static_cast<FuzzedAdapter&>(*subject.path.Adapters()[0]).Load({data, size});
    // The body is empty because CheckingSink does the checking as packets are stored.
    while (subject.path.ReadBatch(0, subject.sink).hasMore) {
    }
    return 0;
}
