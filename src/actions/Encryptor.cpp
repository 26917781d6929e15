#include "actions/Encryptor.h"

#include <unistd.h>

#include "actions/Action.h"
#include "actions/export/LogCopy.h"
#include "actions/kinds/ActionExportLog.h"
#include "actions/kinds/ActionLog.h"
#include "core/Trace.h"
#include "platform/Error.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

constexpr Duration kRetryPause = 10ms;

uint32_t CipherFlags(const ActionLog& log, bool hiddenContent) {
    uint32_t flags = hiddenContent ? LogFlag::kEnciphered | LogFlag::kHiddenContent : 0;
    if (log.Enciphers()) flags |= LogFlag::kEnciphered;
    if (log.Signs()) flags |= LogFlag::kSigned;
    return flags;
}

bool StaysAsItIs(const ActionPacket& packet) {
    const ActionLog* log = packet.action ? packet.action->Get<ActionLog>() : nullptr;
    return log && log->KeepsContent() && CipherFlags(*log, packet.hiddenContent) == 0 &&
           !packet.action->Has(ActionKind::ExportLog);
}

}  // namespace

void CEncryptor::Start() {
    if (!m_thread.Running())
        m_thread = StartThread("encryptor", [this](const std::stop_token& stop) { ThreadProc(stop); });
}

void CEncryptor::Stop(Duration patience) {
    m_patience = patience;
    m_thread.Stop();
    m_failures.Flush();
}

void CEncryptor::Enqueue(const ActionPacket& packet) {
    const std::optional<LogId> log = packet.SessionLog();
    if (log && !StaysAsItIs(packet)) m_queue.InsertTail({*log, packet.action, packet.hiddenContent});
}

void CEncryptor::ThreadProc(const std::stop_token& stop) {
    TraceWrite("Encryptor thread started. ID = %x\r\n", gettid());
    std::vector<Job> busy;
    const auto serve = [&] {
        for (Job& job : m_queue.RemoveAll()) {
            if (!ProcessJob(job)) busy.push_back(std::move(job));
        }
        std::erase_if(busy, [this](const Job& job) { return ProcessJob(job); });
    };
    while (!stop.stop_requested()) {
        m_queue.Wait(busy.empty() ? kForever : kRetryPause, stop);
        serve();
        LetWorkGather();
    }
    serve();
    for (const Duration deadline = Clock::Monotonic() + m_patience.load();
         !busy.empty() && Clock::Monotonic() < deadline;) {
        std::this_thread::sleep_for(kRetryPause);
        serve();
    }
    if (!busy.empty()) TraceWrite("Encryptor stopped with %d busy logs left as they are.", busy.size());
}

// False when the log is busy and must be tried again.
bool CEncryptor::ProcessJob(const Job& job) {
    SessionFile file(m_logs);
    const LogOpenResult opened = file.OpenById(job.log, LogAccess::Read, 0ms);
    if (opened == LogOpenResult::Failed) {
        m_failures.Write("Encryptor failed to open file. ID = %x\r\n", job.log);
        return true;
    }
    if (opened == LogOpenResult::Busy || file.IsBeingWritten()) return false;

    // Before enciphering, so that the copy can be read.
    const bool mayDelete = Export(job);
    const ActionLog* log = job.action ? job.action->Get<ActionLog>() : nullptr;
    if (log && log->KeepsContent())
        file.Crypt(CipherFlags(*log, job.hiddenContent));
    else if (mayDelete)
        file.CloseAndDelete();
    return true;
}

// False when a copy was due and could not be made: the log is then all there is.
bool CEncryptor::Export(const Job& job) {
    const ActionExportLog* kind = job.action ? job.action->Get<ActionExportLog>() : nullptr;
    if (!kind) return true;
    const Path path = m_logs.GetPath(job.log);
    if (job.hiddenContent) {
        m_failures.Write("Attempt to export file %s with hidden content\r\n", path);
        return true;
    }
    try {
        CopyLogInto(path, *kind->folder);
        return true;
    } catch (const Error& error) {
        m_failures.Write("The log %s was not exported and is kept: %s", path, error.what());
        return false;
    }
}

}  // namespace ql
