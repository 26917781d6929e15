#include "controls/LongWork.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <future>
#include <mutex>

#include "controls/PlainText.h"
#include "platform/WorkerThread.h"

namespace ql {
namespace {

constexpr Duration kUnnoticed = 300ms;

class ProgressIndicator final : public QDialog {
public:
    ProgressIndicator(QWidget* parent, const QString& label)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName("progress");
        setModal(true);
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setMinimumWidth(40 * fontMetrics().averageCharWidth());
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->setContentsMargins(20, 16, 20, 20);
        layout->addWidget(m_label = PlainLabel(label));
        layout->addWidget(bar);
    }

    void SetLabel(const QString& label) { m_label->setText(label); }

    /// The work cannot be abandoned half done.
    void reject() override {}

private:
    QLabel* m_label = nullptr;
};

}  // namespace

void RunLongWork(QWidget* parent, const QString& label, const std::function<void()>& work) {
    RunLongWork(parent, label, [&](const Relabel&) { work(); });
}

void RunLongWork(QWidget* parent, const QString& label, const std::function<void(const Relabel&)>& work) {
    QEventLoop loop;
    std::mutex labelMutex;
    QString currentLabel = label;
    ProgressIndicator* shown = nullptr;
    const Relabel relabel = [&](const QString& newLabel) {
        {
            const std::lock_guard lock(labelMutex);
            currentLabel = newLabel;
        }
        QMetaObject::invokeMethod(
            &loop,
            [&, newLabel] {
                if (shown) shown->SetLabel(newLabel);
            },
            Qt::QueuedConnection);
    };
    std::packaged_task<void()> task([&] { work(relabel); });
    std::future<void> outcome = task.get_future();
    const auto isDone = [&] { return outcome.wait_for(0s) == std::future_status::ready; };
    const WorkerThread worker = StartThread("long work", [&](const std::stop_token&) {
        task();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QTimer::singleShot(kUnnoticed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!isDone()) {
        const QString labelNow = [&] {
            const std::lock_guard lock(labelMutex);
            return currentLabel;
        }();
        ProgressIndicator indicator(parent, labelNow);
        shown = &indicator;
        indicator.show();
        while (!isDone() && loop.exec() == 0) {
        }
        shown = nullptr;
    }
    outcome.get();
}

}  // namespace ql
