// The frame's side of the tracing: its commands, run behind a progress indicator, and its state in the status bar.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "app/Tracing.h"

class QAction;
class QLabel;

namespace ql {

class CKTAApp;

class TracingControl final : public QWidget {
public:
    explicit TracingControl(CKTAApp& app);

    /// From now on the action reads Start, Pause or Resume, whichever OnStartPause would do.
    void Drive(QAction* startPause);

    void OnStartPause();
    /// These show a failure, and then answer false.
    bool StartTracing();
    bool StopTracing();
    bool ApplyRules();

private:
    void timerEvent(QTimerEvent*) override { ShowState(); }
    bool Run(const QString& label, const std::function<void(Tracing&)>& operation);
    /// Whether the files read to their end are read again; nothing when nothing is left to start.
    std::optional<Rereading> AskRereading();
    void ShowState();

    Tracing& m_tracing;
    const bool m_viewing;
    /// Started for nobody at the keyboard: nothing is asked.
    const bool m_unasked;
    QLabel* const m_light;
    QLabel* const m_text;
    QAction* m_startPause = nullptr;
    std::optional<TracingState> m_shown;
};

}  // namespace ql
