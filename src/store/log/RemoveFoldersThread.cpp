#include "store/log/RemoveFoldersThread.h"

#include <unistd.h>

#include "core/Trace.h"
#include "store/log/SessionLogFolder.h"

namespace ql {

void CRemoveFoldersThread::Start() {
    m_thread = StartThread("RemoveFolders", [this](std::stop_token stop) { Run(stop); });
}

void CRemoveFoldersThread::Run(const std::stop_token& stop) const {
    TraceWrite("RemoveFolders thread started. ID = %x\r\n", gettid());
    while (SleepFor(m_interval, stop)) m_logs.RemoveEmptyFolders();
}

}  // namespace ql
