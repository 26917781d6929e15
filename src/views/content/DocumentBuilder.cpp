#include "views/content/DocumentBuilder.h"

#include "core/Trace.h"

namespace ql {

DocumentBuilder::DocumentBuilder(QObject* parent)
    : QObject(parent), m_home(thread()), m_worker([this](const std::stop_token& stop) { Run(stop); }) {
    m_disposer.setObjectName("Documents away");
    m_disposer.start(QThread::LowPriority);
}

DocumentBuilder::~DocumentBuilder() {
    Cancel();
    m_worker.request_stop();
    m_wake.notify_all();
    // Documents still to be deleted go as the thread ends.
    m_disposer.quit();
    m_disposer.wait();
}

void DocumentBuilder::Start(Make make) {
    {
        const std::scoped_lock hold(m_lock);
        m_next = std::move(make);
        m_wanted = ++m_nextNumber;
    }
    m_wake.notify_all();
}

void DocumentBuilder::Cancel() {
    const std::scoped_lock hold(m_lock);
    m_next = nullptr;
    m_wanted = 0;
}

bool DocumentBuilder::IsIdle() const {
    const std::scoped_lock hold(m_lock);
    return !m_next && m_unsettled == 0;
}

void DocumentBuilder::Dispose(std::unique_ptr<QTextDocument> document) {
    if (!document) return;
    document->setParent(nullptr);
    document->moveToThread(&m_disposer);
    document.release()->deleteLater();
}

void DocumentBuilder::Replace(QTextEdit& view, std::unique_ptr<QTextDocument> document) {
    // The view would delete only its first document, and on this thread.
    std::unique_ptr<QTextDocument> shown(view.document());
    shown->setParent(nullptr);
    document->setParent(&view);
    view.setDocument(document.release());
    Dispose(std::move(shown));
}

std::unique_ptr<QTextDocument> DocumentBuilder::MakeSafely(const Make& make) {
    try {
        return make();
    } catch (const std::exception& error) {
        TraceWrite("DocumentBuilder: the document could not be made: %s\r\n", error.what());
    } catch (...) {
        TraceWrite("DocumentBuilder: the document could not be made\r\n");
    }
    return nullptr;
}

void DocumentBuilder::Run(const std::stop_token& stop) {
    std::unique_lock hold(m_lock);
    while (m_wake.wait(hold, stop, [this] { return m_next != nullptr; })) {
        const Make make = std::exchange(m_next, nullptr);
        const uint64_t number = m_nextNumber;
        ++m_unsettled;
        hold.unlock();
        // Should the delivery never run, the document goes with it.
        auto document = std::make_shared<std::unique_ptr<QTextDocument>>(MakeSafely(make));
        if (*document) (*document)->moveToThread(m_home);
        QMetaObject::invokeMethod(
            this,
            [this, document, number] {
                {
                    const std::scoped_lock settled(m_lock);
                    --m_unsettled;
                }
                if (number != m_wanted) return Dispose(std::move(*document));
                m_wanted = 0;
                if (!*document) return emit Failed();
                emit Built(document->release());
            },
            Qt::QueuedConnection);
        hold.lock();
    }
}

}  // namespace ql
