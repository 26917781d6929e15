// The export thread: exports, enciphers and signs the log of each finished session, or deletes it, as the
// session's action asks.
#pragma once

#include <atomic>

#include "actions/ActionPacket.h"
#include "core/Queue.h"
#include "outbox/FailureTrace.h"
#include "store/log/SessionFile.h"

namespace ql {

class CEncryptor {
public:
    explicit CEncryptor(SessionLogFolder& logs) : m_logs(logs) {}
    ~CEncryptor() { Stop(); }

    void Start();
    // Finishes all that is queued; only logs that stay busy are given up, after that long. It can be started again.
    void Stop(Duration patience = 5s);

    // From any thread. A packet without a log is ignored.
    void Enqueue(const ActionPacket& packet);

    // Tests a log of the older layout, which has no header and is opened by its path.
    static DigestResult VerifySignature(const Path& path);

private:
    struct Job {
        LogId log;
        ActionPtr action;
        bool hiddenContent;
    };

    void ThreadProc(const std::stop_token& stop);
    bool ProcessJob(const Job& job);
    bool Export(const Job& job);

    SessionLogFolder& m_logs;
    FailureTrace m_failures;
    CQueue<Job> m_queue;
    std::atomic<Duration> m_patience{};
    WorkerThread m_thread;
};

}  // namespace ql
