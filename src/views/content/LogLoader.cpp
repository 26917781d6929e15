#include "views/content/LogLoader.h"

#include <QCoreApplication>

namespace ql {
namespace {

constexpr int kMostDeliveriesInFlight = 2;

}  // namespace

/// Lines on their way to the window; the room they take is freed when they are gone, shown or not.
struct LogLoader::InFlight {
    InFlight(LogLoader& loader, LogLines taken) : loader(loader), lines(std::move(taken)) {}
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    ~InFlight() { loader.Taken(); }

    LogLoader& loader;
    LogLines lines;
};

LogLoader::LogLoader(SessionLogFolder& logs, const NodeLabels& labels) : m_logs(logs), m_labels(labels) {
    // Testing a signature cannot be cut short, and the next log should not wait for it.
    m_threads.setMaxThreadCount(2);
}

LogLoader::~LogLoader() {
    StopAndWait();
    // What is still queued counts itself out, which needs the members.
    QCoreApplication::removePostedEvents(this);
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
        WaitForRoom(stop);
        Tell(stop, [this, lines = std::make_shared<InFlight>(*this, std::move(lines)), percent] {
            emit LinesRead(lines->lines, percent);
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

void LogLoader::WaitForRoom(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, stop, [this] { return m_inFlight < kMostDeliveriesInFlight; });
    ++m_inFlight;
}

void LogLoader::Taken() {
    {
        const std::scoped_lock lock(m_mutex);
        --m_inFlight;
    }
    m_room.notify_all();
}

void LogLoader::Tell(const std::stop_token& stop, std::function<void()> news) {
    const auto unlessStopped = [stop, news = std::move(news)] {
        if (!stop.stop_requested()) news();
    };
    QMetaObject::invokeMethod(this, unlessStopped, Qt::QueuedConnection);
}

}  // namespace ql
