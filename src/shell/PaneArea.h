// Everything that shows captured data: the trees, the content pane, the statistics and the floating lists. It is made
// for the user who logs on and destroyed at the log-off, so that nothing of one user's view can reach the next.
#pragma once

#include <QWidget>
#include <functional>

#include "controls/Pane.h"
#include "core/Options.h"

class QSplitter;

namespace ql {

class CAlertView;
class CInternalStatView;
class CKTAApp;
class CPropertyViewParent;
class CSecViolView;
class CSplPropSheet;
class CStatGraph;
class CTextView;

class PaneArea final : public QWidget {
public:
    PaneArea(CKTAApp& app, FrameServices& frame, const WindowLayout& stored, QWidget* parent);
    ~PaneArea() override;

    void StoreLayout(WindowLayout& stored) const;

    CPropertyViewParent& Trees() const { return *m_trees; }
    CTextView& Content() const { return *m_content; }
    CAlertView& Alerts() const { return *m_alerts; }
    CSecViolView& Violations() const { return *m_violations; }
    CSplPropSheet& Statistics() const { return *m_statistics; }
    /// Only where the options ask for it.
    CInternalStatView* InternalStat() const { return m_internalStat; }
    CStatGraph& Graph() const;

    /// The pane that an Edit command would go to now; null when none can do it.
    Pane* PaneFor(EditCommand command) const;
    /// Calls it for every pane.
    void Tell(const std::function<void(Pane&)>& news) const;

    void FocusTrees();
    /// Builds the shown tree page again when its rows depend on the rules: the blocked side, or the rules page.
    void RefreshTreePane();
    bool HasCornerButtons() const { return m_cornerButtons; }
    void ShowCornerButtons(bool shown);
    /// Horizontal is the bar beside the trees, which moves sideways.
    void MoveSplitter(Qt::Orientation orientation);

private:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void AddTreePages(CKTAApp& app);

    const WindowLayout m_firstLayout;
    QSplitter* const m_outer;
    QSplitter* const m_inner;
    CPropertyViewParent* const m_trees;
    CTextView* const m_content;
    CSplPropSheet* const m_statistics;
    CAlertView* const m_alerts;
    CSecViolView* const m_violations;
    CInternalStatView* const m_internalStat;
    bool m_cornerButtons = true;
    QWidget* m_rulesPage = nullptr;
    bool m_settled = false;
};

}  // namespace ql
