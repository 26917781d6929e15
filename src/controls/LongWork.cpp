#include "controls/LongWork.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <future>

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
        layout->addWidget(PlainLabel(label));
        layout->addWidget(bar);
    }

    /// The work cannot be abandoned half done.
    void reject() override {}
};

}  // namespace

void RunLongWork(QWidget* parent, const QString& label, const std::function<void()>& work) {
    QEventLoop loop;
    std::packaged_task<void()> task(work);
    std::future<void> outcome = task.get_future();
    const auto isDone = [&] { return outcome.wait_for(0s) == std::future_status::ready; };
    const WorkerThread worker = StartThread("long work", [&](const std::stop_token&) {
        task();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QTimer::singleShot(kUnnoticed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!isDone()) {
        ProgressIndicator indicator(parent, label);
        indicator.show();
        while (!isDone() && loop.exec() == 0) {
        }
    }
    outcome.get();
}

}  // namespace ql
