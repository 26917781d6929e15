// A floating window of the engine's internal counters: each one's current value, mean and maximum.
#pragma once

#include "capture/InternalCounters.h"
#include "controls/Pane.h"
#include "controls/QZMiniFrameWnd.h"

class QTreeWidget;

namespace ql {

class CKTAApp;

class CInternalStatView final : public CQZMiniFrameWnd, public Pane {
    Q_OBJECT

public:
    CInternalStatView(CKTAApp& app, QWidget* owner);

    /// Asks the engine for its counters; the timer does so every ten seconds. Nothing changes while tracing is off.
    void Tick();
    /// Back to zero, with the means counted afresh from the next tick.
    void Reset();
    const QTreeWidget& List() const { return *m_list; }

private:
    void timerEvent(QTimerEvent*) override { Tick(); }
    void ShowFigures();

    CKTAApp& m_app;
    QTreeWidget* const m_list;
    InternalCounterMeans m_means;
};

}  // namespace ql
