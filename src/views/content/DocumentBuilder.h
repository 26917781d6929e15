// Builds a large document away from the window's thread, so that the window answers while it is made, and deletes
// large documents away from it too.
#pragma once

#include <QObject>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ql {

/// A document this much larger is built away from the window; a smaller one at once.
inline constexpr size_t kBuildInPlace = 256 << 10;

class DocumentBuilder final : public QObject {
    Q_OBJECT

public:
    /// Makes the document on the builder's thread: it may reach nothing of the window's.
    using Make = std::function<std::unique_ptr<QTextDocument>()>;

    explicit DocumentBuilder(QObject* parent = nullptr);
    /// Waits for the document being built.
    ~DocumentBuilder() override;

    /// Only the document of the last request is delivered; one that was still waiting is never built.
    void Start(Make make);
    void Cancel();
    bool IsBuilding() const { return m_wanted != 0; }
    /// Nothing is being made, and nothing made waits to be delivered or dropped.
    bool IsIdle() const;
    /// Deletes the document on a thread of its own, where taking apart a long one holds up nothing.
    void Dispose(std::unique_ptr<QTextDocument> document);
    /// Gives the view the document; the one that it showed is disposed of.
    void Replace(QTextEdit& view, std::unique_ptr<QTextDocument> document);

signals:
    /// The receiver takes the document, which now belongs to the window's thread.
    void Built(QTextDocument* document);
    /// The document of the last request could not be made; the reason has gone to the trace log.
    void Failed();

private:
    void Run(const std::stop_token& stop);
    /// Null when it fails.
    static std::unique_ptr<QTextDocument> MakeSafely(const Make& make);

    QThread* const m_home;
    uint64_t m_wanted = 0;  ///< of the window's thread; 0 for none
    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    Make m_next;
    uint64_t m_nextNumber = 0;
    int m_unsettled = 0;  ///< taken by the worker, and not yet delivered or dropped
    /// Takes documents apart; its event loop moves their timers over first.
    QThread m_disposer;
    std::jthread m_worker;  ///< last, so that it ends first
};

}  // namespace ql
