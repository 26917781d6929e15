// The frame's side of the tracing: its commands, run behind a progress indicator, and its state in the status bar.
#pragma once

#include <QWidget>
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
    bool Run(const QString& label, void (Tracing::*operation)());
    void ShowState();

    Tracing& m_tracing;
    const bool m_viewing;
    QLabel* const m_light;
    QLabel* const m_text;
    QAction* m_startPause = nullptr;
    std::optional<TracingState> m_shown;
};

}  // namespace ql
