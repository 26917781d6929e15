#include "store/log/DiskWatch.h"

#include "core/Notices.h"
#include "core/Trace.h"
#include "core/strings/Store.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr uint64_t kBytesBetweenChecks = 1 << 20;

notice::MessageBox DiskWarning(std::string text) {
    return {.severity = notice::MessageBox::Severity::Warning, .text = std::move(text), .detail = {}};
}

}  // namespace

void DiskWatch::InitDiskWatch(Path folder, unsigned minFreePercent, std::function<void()> onLowSpace) {
    const std::lock_guard lock(m_mutex);
    m_watching = true;
    m_folder = std::move(folder);
    m_minFreePercent = minFreePercent;
    m_onLowSpace = std::move(onLowSpace);
    m_written = 0;
    m_fullReported = false;
}

void DiskWatch::ExitDiskWatch() {
    const std::lock_guard lock(m_mutex);
    m_watching = false;
    m_onLowSpace = nullptr;
}

void DiskWatch::CheckDiskSpace(uint64_t bytesWritten) {
    if ((m_written += bytesWritten) <= kBytesBetweenChecks) return;
    m_written = 0;

    const std::lock_guard lock(m_mutex);
    if (!m_watching) return;
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(m_folder, error);
    if (error) {
        TraceReport(TraceLevel::Error, "Cannot get the free space of %s: %s\r\n", m_folder, error.message());
    } else if (space.available * 100.0 < space.capacity * double(m_minFreePercent)) {
        TraceWrite("Not enougth diskspace, free space:%u, total space:%u.\r\n", space.available, space.capacity);
        RaiseLowSpace();
    }
}

// Needs the lock.
void DiskWatch::RaiseLowSpace() {
    if (!m_watching) return;
    m_watching = false;
    if (m_onLowSpace) m_onLowSpace();
    m_notices.Post(DiskWarning(Text(Str::LowDiskSpace)));
}

void DiskWatch::ReportDiskFull() {
    if (m_fullReported.exchange(true)) return;
    constexpr const char* kText = "The disk is full. Sessions are not logged until some space is freed.";
    TraceWrite("%s\r\n", kText);
    m_notices.Post(DiskWarning(kText));
    const std::lock_guard lock(m_mutex);
    RaiseLowSpace();
}

void DiskWatch::ReportUnwritable(const Path& log, int error) {
    if (m_unwritableReported.exchange(true)) return;
    const std::string text =
        Format("Session logs cannot be written in %s: %s. Sessions are not logged until it can be.", log.parent_path(),
               ErrorText(error));
    TraceWrite("%s\r\n", text);
    m_notices.Post(DiskWarning(text));
}

}  // namespace ql
