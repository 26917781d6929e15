#include "views/content/DocumentBuilder.h"

#include <QThread>

namespace ql {

DocumentBuilder::DocumentBuilder(QObject* parent)
    : QObject(parent), m_home(thread()), m_worker([this](const std::stop_token& stop) { Run(stop); }) {}

DocumentBuilder::~DocumentBuilder() {
    Cancel();
    m_worker.request_stop();
    m_wake.notify_all();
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

void DocumentBuilder::Run(const std::stop_token& stop) {
    std::unique_lock hold(m_lock);
    while (m_wake.wait(hold, stop, [this] { return m_next != nullptr; })) {
        const Make make = std::exchange(m_next, nullptr);
        const uint64_t number = m_nextNumber;
        hold.unlock();
        // Should the delivery never run, the document goes with it.
        auto document = std::make_shared<std::unique_ptr<QTextDocument>>();
        try {
            *document = make();
        } catch (const std::bad_alloc&) {
            *document = std::make_unique<QTextDocument>("The document is too large to be shown.");
        }
        (*document)->moveToThread(m_home);
        QMetaObject::invokeMethod(
            this,
            [this, document, number] {
                if (number != m_wanted) return;
                m_wanted = 0;
                emit Built(document->release());
            },
            Qt::QueuedConnection);
        hold.lock();
    }
}

}  // namespace ql
