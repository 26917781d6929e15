// Reads logs in the background and hands their lines to the window's thread.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

#include "views/log/LogReader.h"

namespace ql {

class LogLoader final : public QObject {
    Q_OBJECT

public:
    LogLoader(SessionLogFolder& logs, const NodeLabels& labels);
    ~LogLoader() override;

    /// Takes the place of a reading that is under way.
    void Start(LogRequest request);
    /// Nothing more is heard of the reading.
    void Stop();
    /// Also waits until the log is let go.
    void StopAndWait();
    bool IsLoading() const { return m_loading; }

signals:
    /// The receiver may move the lines away.
    void LinesRead(ql::LogLines& lines, int percent);
    void Finished(const ql::LogOutcome& outcome);
    /// Follows Finished for a signed log.
    void SignatureTested(ql::DigestResult result);

private:
    struct InFlight;

    void Read(const LogRequest& request, const std::stop_token& stop);
    void Tell(const std::stop_token& stop, std::function<void()> news);
    /// Holds the reader back while the window has not taken the lines already sent, so that a fast read neither
    /// floods the window's queue, which it empties at one go, nor fills the memory.
    void WaitForRoom(const std::stop_token& stop);
    void Taken();

    SessionLogFolder& m_logs;
    const NodeLabels& m_labels;
    std::stop_source m_stop;
    bool m_loading = false;
    std::mutex m_mutex;
    std::condition_variable_any m_room;
    int m_inFlight = 0;
    QThreadPool m_threads;
};

}  // namespace ql
