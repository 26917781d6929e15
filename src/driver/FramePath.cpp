#include "driver/FramePath.h"

namespace ql {
namespace {

using Way = Verdict::Way;

// Bounds how long a command, or a frame of another adapter, waits.
constexpr size_t kBatchFrames = 256;

// Only the reader thread writes a counter, so it needs no locked addition.
void Add(std::atomic<uint64_t>& counter, uint64_t amount) {
    counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

bool MayHoldUserName(const Frame& frame) {
    constexpr uint16_t kNetbiosDatagram = 138;
    constexpr uint16_t kNetbiosSession = 139;
    constexpr uint16_t kSmb = 445;
    const auto uses = [&](uint16_t port) { return frame.source.port == port || frame.dest.port == port; };
    return !frame.Payload().empty() && (frame.tcp ? uses(kNetbiosSession) || uses(kSmb) : uses(kNetbiosDatagram));
}

}  // namespace

void DriverPanel::ClearCounters() {
    totalBytes = 0;
    for (Tally* tally : {&toParse, &excluded, &statisticsOnly}) tally->bytes = tally->sessions = 0;
}

FramePath::FramePath(std::vector<std::unique_ptr<Adapter>> adapters, DriverPanel& panel)
    : m_adapters(std::move(adapters)), m_panel(panel) {
    for (const auto& adapter : m_adapters) {
        m_injectors.push_back(adapter ? std::make_unique<Injector>(*adapter, m_sent) : nullptr);
    }
}

FramePath::BatchRead FramePath::ReadBatch(uint8_t number, FrameSink& sink) {
    Adapter& adapter = *m_adapters[number];
    const CaptureRecord blank{.adapter = number, .media = adapter.GetMedia(), .fromFile = adapter.IsFile()};
    const Duration now = Clock::Monotonic();
    BatchRead read{.hasMore = true};
    for (size_t bytes = 0; read.frames < kBatchFrames && bytes < FrameSink::kFileBatchBytes; ++read.frames) {
        if (blank.fromFile && m_panel.suspended) break;
        const auto raw = adapter.Next();
        if (!raw) return {read.frames, false};
        bytes += raw->bytes.size();
        Process(*raw, blank, sink, now);
    }
    return read;
}

void FramePath::Process(const RawFrame& raw, CaptureRecord record, FrameSink& sink, Duration now) {
    const Frame::Kind kind = m_frame.Decode(raw, record.media);
    if (kind == Frame::Kind::Wanted && m_sent.Contains(m_frame.ip)) return sink.CountFrames(FrameFate::Filtered, 1);
    Add(m_panel.totalBytes, raw.bytes.size());
    if (kind == Frame::Kind::Malformed) return sink.CountFrames(FrameFate::Damaged, 1);
    if (kind != Frame::Kind::Wanted) return sink.CountFrames(FrameFate::Filtered, 1);

    Injector& injector = *m_injectors[record.adapter];
    injector.Observe(m_frame);
    const Verdict verdict = m_judge.Decide(m_frame, injector, now);
    Count(verdict.way);
    sink.CountFrames(verdict.way == Way::Excluded ? FrameFate::Filtered : Deliver(verdict, record, sink), 1);
}

void FramePath::Count(Way way) {
    DriverPanel::Tally& tally = way == Way::Parse      ? m_panel.toParse
                                : way == Way::Excluded ? m_panel.excluded
                                                       : m_panel.statisticsOnly;
    Add(tally.bytes, m_frame.raw.bytes.size());
    if (m_frame.tcp && m_frame.tcp->Has(TcpFlag::kSyn | TcpFlag::kAck)) Add(tally.sessions, 1);
}

bool FramePath::IsWithheld(Way way) const {
    if (way != Way::Unmonitored) return false;
    return m_panel.noDetection || (m_panel.monitoredOnly && m_frame.ip.protocol != IpProtocol::Icmp);
}

FrameFate FramePath::Deliver(const Verdict& verdict, CaptureRecord record, FrameSink& sink) {
    record.statisticsOnly = verdict.way != Way::Parse;
    record.netGameHit = verdict.netGameHit;
    record.match = verdict.match;
    record.userNameHint = m_panel.sniffUserNames && MayHoldUserName(m_frame);
    record.clientOnly = IsWithheld(verdict.way);
    if (record.clientOnly && !record.userNameHint) return FrameFate::Filtered;
    if (m_panel.suspended && !record.fromFile) return FrameFate::Dropped;
    return m_cableForm.Deliver(m_frame, record, sink);
}

bool FramePath::SendPacket(uint8_t adapter, ByteView frame) {
    return adapter < m_injectors.size() && m_injectors[adapter] && m_injectors[adapter]->Send(frame);
}

void FramePath::UseAdapterSourceAddress() {
    if (!m_stealth) SetSourceAddress(SourceAddress::Adapter);
}

void FramePath::SetStealthBlocking() {
    m_stealth = true;
    SetSourceAddress(SourceAddress::Peer);
}

void FramePath::SetSourceAddress(SourceAddress source) {
    for (const auto& injector : m_injectors) {
        if (injector) injector->SetSourceAddress(source);
    }
}

}  // namespace ql
