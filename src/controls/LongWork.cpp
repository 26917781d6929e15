#include "controls/LongWork.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <future>
#include <memory>
#include <mutex>

#include "controls/PlainText.h"
#include "platform/WorkerThread.h"

namespace ql {
namespace {

constexpr Duration kUnnoticed = 300ms;

/// Of the window's thread; works may nest.
int g_running = 0;

struct Running {
    Running() { ++g_running; }
    ~Running() { --g_running; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

class ProgressIndicator final : public QDialog {
public:
    ProgressIndicator(QWidget* parent, const QString& label)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName("progress");
        m_label = PlainLabel(label);
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setMinimumWidth(40 * fontMetrics().averageCharWidth());
        m_refusal = PlainLabel("The window takes no input until this is done.");
        m_refusal->setObjectName("refusal");
        m_refusal->setForegroundRole(QPalette::Highlight);
        m_refusal->hide();
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->setContentsMargins(20, 16, 20, 20);
        layout->addWidget(m_label);
        layout->addWidget(bar);
        layout->addWidget(m_refusal);
    }

    void SetLabel(const QString& label) { m_label->setText(label); }

    /// Says why a click or a key did nothing, and comes to the front.
    void Refuse() {
        m_refusal->show();
        raise();
        activateWindow();
        QApplication::beep();
    }

    /// The work cannot be abandoned half done.
    void reject() override {}

private:
    QLabel* m_label = nullptr;
    QLabel* m_refusal = nullptr;
};

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

bool IsRequest(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
           type == QEvent::Shortcut || type == QEvent::Close;
}

/// Keeps the input from the windows that were open when the work began, and has each click or key refused in sight.
/// Windows that open meanwhile, such as a message that a worker posts, take input as always.
class InputGuard final : public QObject {
public:
    explicit InputGuard(std::function<void()> refuse) : m_refuse(std::move(refuse)) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) m_guarded.insert(window);
        }
        qApp->installEventFilter(this);
    }
    ~InputGuard() override { qApp->removeEventFilter(this); }

    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!IsUserInput(event->type()) || !IsGuarded(target)) return false;
        // The program may close its own window; only the user's request waits.
        if (event->type() == QEvent::Close && !event->spontaneous()) return false;
        if (event->type() == QEvent::ShortcutOverride) return false;  // so that the key comes as a KeyPress
        if (IsRequest(event->type())) m_refuse();
        event->ignore();
        return true;
    }

private:
    bool IsGuarded(QObject* target) const {
        if (const auto* widget = qobject_cast<QWidget*>(target)) return m_guarded.contains(widget->window());
        // A shortcut goes to its action, which stands in a guarded window or in none.
        return qobject_cast<QAction*>(target) != nullptr;
    }

    std::function<void()> m_refuse;
    QSet<const QWidget*> m_guarded;
};

}  // namespace

void RunLongWork(QWidget* parent, const QString& label, const std::function<void()>& work) {
    RunLongWork(parent, label, [&](const Relabel&) { work(); });
}

bool IsLongWorkRunning() {
    return g_running > 0;
}

void RunLongWork(QWidget* parent, const QString& label, const std::function<void(const Relabel&)>& work) {
    const Running running;
    QEventLoop loop;
    std::mutex labelMutex;
    QString currentLabel = label;
    std::unique_ptr<ProgressIndicator> indicator;
    const auto showIndicator = [&]() -> ProgressIndicator& {
        if (!indicator) {
            const std::lock_guard lock(labelMutex);
            indicator = std::make_unique<ProgressIndicator>(parent, currentLabel);
            indicator->show();
        }
        return *indicator;
    };
    const Relabel relabel = [&](const QString& newLabel) {
        {
            const std::lock_guard lock(labelMutex);
            currentLabel = newLabel;
        }
        QMetaObject::invokeMethod(
            &loop,
            [&, newLabel] {
                if (indicator) indicator->SetLabel(newLabel);
            },
            Qt::QueuedConnection);
    };
    // The windows paint and their timers run throughout; only their input waits, and is refused in sight.
    const InputGuard guard([&] { showIndicator().Refuse(); });
    QTimer unnoticed;
    unnoticed.setSingleShot(true);
    QObject::connect(&unnoticed, &QTimer::timeout, &loop, [&] { showIndicator(); });
    unnoticed.start(kUnnoticed);

    std::packaged_task<void()> task([&] { work(relabel); });
    std::future<void> outcome = task.get_future();
    const WorkerThread worker = StartThread("long work", [&](const std::stop_token&) {
        task();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    while (outcome.wait_for(0s) != std::future_status::ready) loop.exec();
    outcome.get();
}

}  // namespace ql
