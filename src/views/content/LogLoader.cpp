#include "views/content/LogLoader.h"

namespace ql {

LogLoader::LogLoader(SessionLogFolder& logs, const NodeLabels& labels) : m_logs(logs), m_labels(labels) {
    // Testing a signature cannot be cut short, and the next log should not wait for it.
    m_threads.setMaxThreadCount(2);
}

LogLoader::~LogLoader() {
    StopAndWait();
}

void LogLoader::Start(LogRequest request) {
    Stop();
    m_stop = {};
    m_loading = true;
    m_threads.start([this, request = std::move(request), stop = m_stop.get_token()] { Read(request, stop); });
}

void LogLoader::Stop() {
    m_stop.request_stop();
    m_loading = false;
}

void LogLoader::StopAndWait() {
    Stop();
    m_threads.waitForDone();
}

void LogLoader::Read(const LogRequest& request, const std::stop_token& stop) {
    const auto deliver = [&](LogLines lines, int percent) {
        Tell(stop, [this, lines = std::make_shared<LogLines>(std::move(lines)), percent] {
            emit LinesRead(*lines, percent);
        });
    };
    const LogOutcome outcome = LogReader(m_logs, m_labels, request, deliver, stop).Read();
    Tell(stop, [this, outcome] {
        m_loading = false;
        emit Finished(outcome);
    });

    if (!(outcome.flags & LogFlag::kSigned) || stop.stop_requested()) return;
    Tell(stop, [this, result = SessionFile::TestById(m_logs, request.log)] { emit SignatureTested(result); });
}

void LogLoader::Tell(const std::stop_token& stop, std::function<void()> news) {
    const auto unlessStopped = [stop, news = std::move(news)] {
        if (!stop.stop_requested()) news();
    };
    QMetaObject::invokeMethod(this, unlessStopped, Qt::QueuedConnection);
}

}  // namespace ql
