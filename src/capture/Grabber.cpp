#include "capture/Grabber.h"

#include <algorithm>

#include "actions/ActionPacket.h"
#include "capture/TcpSessionCounters.h"
#include "capture/intake/DescLenHistogram.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "core/strings/Capture.h"
#include "driver/CaptureDriver.h"
#include "platform/Error.h"
#include "platform/ThreadTimes.h"
#include "rules/RulesDB.h"
#include "store/MyNetwork.h"

namespace ql {
namespace {

constexpr size_t kReservedFrames = 256;
constexpr Duration kRefreshPeriod = 60s;
constexpr Duration kFileGatePoll = 2ms;
constexpr int kDriverNotOpen = 4;

}  // namespace

CGrabber::CGrabber(const CaptureContext& context)
    : m_context(context),
      m_valve([this](DeliveryModes modes) { ApplyModes(modes); }, [this] { return WarnOfOverload(); }) {}

CGrabber::~CGrabber() {
    StopCapture();
}

AdapterStatus CGrabber::StartCapture(const std::vector<std::string>& adapters, std::optional<uint32_t> protocolMask) {
    m_valve.Reset({.memory = m_context.rules.GetPageMemoryLimit(),
                   .reserve = ReadThrPckDescLen(m_context.settings) * kReservedFrames,
                   .warningInterval = std::chrono::seconds(m_context.options.specialAlertIntervalSeconds)});
    m_userSuspended = false;
    for (std::atomic<uint64_t>& count : m_fates) count = 0;
    m_unflushedFates = {};
    m_rejectedDamaged = m_rejectedDropped = 0;
    m_context.tcpCounters.Reset();

    AdapterStatus status = OpenDriver(adapters);
    try {
        ConfigureDriver(protocolMask);
    } catch (...) {
        m_context.driver.CloseDriver();
        throw;
    }
    return status;
}

void CGrabber::StartTracing(std::function<bool()> fileMayGoOn) {
    m_fileMayGoOn = std::move(fileMayGoOn);
    m_throughput.Restart();
    if (!m_context.driver.StartTracing(*this)) {
        TraceWrite("FAILED in start tracing, error=%d\r\n", kDriverNotOpen);
        throw Error("Tracing cannot start: the capture driver is not open.");
    }
    m_refresher = StartThread("Refresher", [this](const std::stop_token& stop) { RefresherThread(stop); });
}

void CGrabber::StopCapture() {
    if (!m_context.driver.IsOpen()) return;
    m_refresher.Stop();
    m_context.driver.StopTracing();
    m_context.driver.CloseDriver();
}

void CGrabber::SuspendCapture() {
    m_userSuspended = true;
    m_valve.SetUserSuspended(true);
}

void CGrabber::ResumeCapture() {
    m_valve.SetUserSuspended(false);
    m_userSuspended = false;
}

void CGrabber::SetMonitoredOnly() {
    m_valve.SetUserMonitoredOnly(m_context.options.monitoredServicesOnly);
    m_context.driver.SetMonitoredOnlyNoDetection(m_context.options.IsMonitoredOnly());
}

void CGrabber::SetNetGameBlocking() {
    m_context.driver.SetNetGameBlocking({.doom = m_context.options.blockDoom, .quake = m_context.options.blockQuake});
}

bool CGrabber::IsLocalAdapterAddress(MacAddress mac) const {
    return std::ranges::find(m_adapterMacs, mac) != m_adapterMacs.end();
}

FrameCounts CGrabber::GetFrameCounts() const {
    const auto fate = [this](FrameFate which) { return m_fates[static_cast<size_t>(which)].load(); };
    const uint64_t damaged = m_rejectedDamaged;
    const uint64_t dropped = m_rejectedDropped;
    const uint64_t delivered = fate(FrameFate::Delivered);
    FrameCounts counts{.analysed = delivered - std::min(delivered, damaged + dropped),
                       .filtered = fate(FrameFate::Filtered),
                       .damaged = fate(FrameFate::Damaged) + damaged,
                       .dropped = fate(FrameFate::Dropped) + dropped};
    counts.read = counts.analysed + counts.filtered + counts.damaged + counts.dropped;
    return counts;
}

void CGrabber::CountRejected(FrameFate fate, uint64_t frames) {
    (fate == FrameFate::Damaged ? m_rejectedDamaged : m_rejectedDropped) += frames;
}

void CGrabber::CountFrames(FrameFate fate, uint64_t frames) {
    // What passes during a pause is not wanted, so it is no loss.
    if (fate == FrameFate::Dropped && m_userSuspended) fate = FrameFate::Filtered;
    m_unflushedFates[static_cast<size_t>(fate)] += frames;
}

bool CGrabber::StorePacket(const CaptureRecord& record) {
    m_unflushedBytes += record.linkHeader.size() + record.datagram.size();
    return m_pages.StorePacket(record);
}

void CGrabber::Flush() {
    const bool dropped = m_unflushedFates[static_cast<size_t>(FrameFate::Dropped)] != 0;
    // Counted before they can be read, so that the analyzer never rejects a frame that is not counted yet.
    for (size_t fate = 0; fate < kFrameFates; ++fate) m_fates[fate] += std::exchange(m_unflushedFates[fate], 0);
    m_pages.Publish();
    m_throughput.Add(std::exchange(m_unflushedBytes, 0));

    // Also the only sign of life while delivery is suspended, hence the check.
    if (dropped) m_valve.CheckNetworkOverload();
}

bool CGrabber::WaitForRoom(std::chrono::milliseconds timeout) {
    if (!m_fileMayGoOn || m_fileMayGoOn()) return m_valve.WaitForFileRoom(timeout);
    SleepFor(std::min(timeout, kFileGatePoll), {});
    return false;
}

void CGrabber::OnEndOfFiles() {
    m_context.notices.Post(notice::CaptureEnded{});
}

AdapterStatus CGrabber::OpenDriver(const std::vector<std::string>& adapters) {
    try {
        return m_context.driver.OpenDriver(adapters);
    } catch (const Error&) {
        TraceWrite("FAILED in loading network driver, error=%d\r\n", kDriverNotOpen);
        throw;
    }
}

void CGrabber::ConfigureDriver(std::optional<uint32_t> protocolMask) {
    CaptureDriver& driver = m_context.driver;
    m_adapterMacs.clear();
    std::ranges::remove_copy(driver.GetAdapterInfo(), std::back_inserter(m_adapterMacs), MacAddress{});
    if (m_context.options.stealthBlocking) driver.SetStealthBlocking();
    if (!m_context.network.Definition().switchHubEnv) driver.UseAdapterSourceAddress();
    m_context.rules.AddAllToDriver(protocolMask);
    SetMonitoredOnly();
    SetNetGameBlocking();
}

void CGrabber::ApplyModes(DeliveryModes modes) {
    m_context.driver.SetMonitoredOnly(modes.monitoredOnly);
    if (modes.suspended) {
        m_context.driver.SuspendCapture();
    } else {
        m_context.driver.ResumeCapture();
    }
}

bool CGrabber::WarnOfOverload() {
    ActionPtr action = m_context.rules.GetOverloadAction();
    if (!action) return false;

    const DriverStatistics seen = m_context.driver.GetDriverStatistics();
    const TcpSessionCounters& parsed = m_context.tcpCounters;
    const uint32_t started = parsed.started;
    const double morePower = started == 0 ? 0 : static_cast<double>(seen.sessionsToParse) * 100 / started - 100;
    const std::string advice = Text(Str::NeedFasterMachine, morePower);
    const std::string summary = Text(Str::TrafficTooHigh) + "\n" + advice + "\n";
    const std::string detail = Text(Str::OverloadCounters, seen.totalBytes, seen.bytesExcluded, seen.sessionsExcluded,
                                    seen.bytesToParse, seen.sessionsToParse, seen.bytesStatisticsOnly,
                                    seen.sessionsStatisticsOnly, parsed.queued.load(), started, parsed.ended.load()) +
                               "\n" + advice;

    m_context.notices.Post(
        notice::MessageBox{.severity = notice::MessageBox::Severity::Warning, .text = summary, .detail = detail});
    TraceWrite("Warning: %s\r\n", summary + "\t" + detail);
    ActionPacket alert = ActionPacket::ForSystemAlert(SystemAlert::NetworkOverload, std::move(action));
    alert.suffix = "\n" + detail;
    m_context.actions.AddAction(std::move(alert));
    return true;
}

void CGrabber::RefresherThread(const std::stop_token& stop) {
    TraceWrite("Refresher thread started. ID = %x\r\n", CurrentThreadId());
    while (SleepFor(kRefreshPeriod, stop)) m_context.rules.PushStates();
}

}  // namespace ql
