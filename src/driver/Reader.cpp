#include "driver/Reader.h"

#include <sys/eventfd.h>

namespace ql {
namespace {

constexpr Duration kDropCountInterval = 250ms;
constexpr Duration kFilePatience = 10ms;
// While frames keep coming fast, the reader does not wake for each of them: it lets them gather in the rings for this
// long, and hands them on as one batch. Blocking is late by as much at most.
constexpr std::chrono::microseconds kGatherPause = 200us;
// From 10,000 frames a second, waking for each costs more than the frame. Below that every frame is read at once, so
// that blocking wins its race against the server.
constexpr Duration kRateWindow = 10ms;
constexpr size_t kBusyFramesInWindow = 100;

}  // namespace

Reader::Reader(FramePath& path, PathLock& lock, const DriverPanel& panel, FrameSink& sink)
    : m_path(path), m_lock(lock), m_panel(panel), m_sink(sink), m_stopEvent(eventfd(0, EFD_CLOEXEC)) {
    for (uint8_t number = 0; number < path.Adapters().size(); ++number) {
        const auto& adapter = path.Adapters()[number];
        if (!adapter) continue;
        if (const auto descriptor = adapter->PollDescriptor()) {
            m_interfaces.push_back(number);
            m_watched.push_back({.fd = *descriptor, .events = POLLIN});
        } else {
            m_files.push_back(number);
        }
    }
    m_watched.push_back({.fd = m_stopEvent.Number(), .events = POLLIN});
}

void Reader::Run(const std::stop_token& stop) {
    const std::stop_callback wake(stop, [this] { eventfd_write(m_stopEvent.Number(), 1); });
    Duration nextDropCount{};
    while (!stop.stop_requested()) {
        if (m_interfaces.empty() && m_files.empty()) return m_sink.OnEndOfFiles();
        const FramePath::BatchRead interfaces = ServeInterfaces();
        const bool busy = IsBusy(interfaces.frames);
        const bool fileGoesOn = ServeFile();
        if (const Duration now = Clock::Monotonic(); now >= nextDropCount) {
            CollectDrops();
            nextDropCount = now + kDropCountInterval;
        }
        if (interfaces.hasMore || fileGoesOn) continue;
        if (busy && interfaces.frames > 0) {
            LetFramesGather();
        } else {
            WaitForFrames(m_files.empty() ? kDropCountInterval : kFilePatience);
        }
    }
    CollectDrops();
}

FramePath::BatchRead Reader::ReadBatch(uint8_t adapter) {
    auto lock = m_lock.Take();
    const FramePath::BatchRead read = m_path.ReadBatch(adapter, m_sink);
    lock.unlock();
    m_sink.Flush();
    return read;
}

FramePath::BatchRead Reader::ServeInterfaces() {
    FramePath::BatchRead all;
    for (const uint8_t adapter : m_interfaces) {
        const FramePath::BatchRead read = ReadBatch(adapter);
        all.frames += read.frames;
        all.hasMore |= read.hasMore;
    }
    return all;
}

// False when there is nothing to do but wait. A file never makes an interface wait for room.
bool Reader::ServeFile() {
    if (m_files.empty() || m_panel.suspended) return false;
    const bool mayWait = m_interfaces.empty();
    if (!m_sink.WaitForRoom(mayWait ? kFilePatience : 0ms)) return mayWait;
    if (!ReadBatch(m_files.front()).hasMore) m_files.pop_front();
    return true;
}

void Reader::WaitForFrames(Duration timeout) {
    if (poll(m_watched.data(), m_watched.size(), static_cast<int>(timeout.count())) <= 0) return;
    for (size_t index = 0; index < m_interfaces.size(); ++index) {
        if ((m_watched[index].revents & POLLERR) != 0) m_path.Adapters()[m_interfaces[index]]->ClearError();
    }
}

bool Reader::IsBusy(size_t frames) {
    m_windowFrames += frames;
    const Duration now = Clock::Monotonic();
    if (const Duration window = now - m_windowStart; window >= kRateWindow) {
        m_busy = m_windowFrames * kRateWindow.count() >= kBusyFramesInWindow * static_cast<size_t>(window.count());
        m_windowStart = now;
        m_windowFrames = 0;
    }
    return m_busy;
}

// Only a stop request ends the pause early.
void Reader::LetFramesGather() {
    const timespec pause{.tv_sec = 0, .tv_nsec = std::chrono::nanoseconds(kGatherPause).count()};
    ppoll(&m_watched.back(), 1, &pause, nullptr);
}

void Reader::CollectDrops() {
    for (const uint8_t adapter : m_interfaces) {
        if (const uint64_t dropped = m_path.Adapters()[adapter]->TakeDropped())
            m_sink.CountFrames(FrameFate::Dropped, dropped);
    }
    m_sink.Flush();
}

}  // namespace ql
