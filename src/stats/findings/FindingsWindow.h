// The base of the floating lists of alerts and of violations: a tool bar, a list, and a mark for unseen rows.
#pragma once

#include <atomic>

#include "controls/Help.h"
#include "controls/QZMiniFrameWnd.h"
#include "platform/Clock.h"

namespace ql {

class LiveListBase;

/// The time of an alert or a violation, as the lists show it.
QString FindingTimeText(Seconds time);

class FindingsWindow : public CQZMiniFrameWnd {
    Q_OBJECT

public:
    /// Rows have come while the window was hidden. It ends when the window is shown or those rows are gone.
    bool HasNewMark() const { return m_newestKey > m_newestSeen; }
    LiveListBase& List() const { return *m_list; }

protected:
    /// `newestSeen` outlives the window, so that what comes while nobody is logged on is news afterwards. `help` is
    /// the window's help context, which F1 and the Help button open.
    FindingsWindow(const QString& title, QSize size, std::atomic<uint64_t>& newestSeen, HelpContext help,
                   QWidget* owner);

    /// Takes the list, in which a later row has a higher key. A null action is a separator. The tool bar ends with
    /// the window's help.
    void SetUp(LiveListBase* list, const QList<QAction*>& toolBar);

private:
    void showEvent(QShowEvent* event) override;
    void NoteArrivals(int first, int last);
    void NoteRemovals();
    void NoteWhatIsSeen();

    std::atomic<uint64_t>& m_newestSeen;
    LiveListBase* m_list = nullptr;
    uint64_t m_newestKey = 0;
};

}  // namespace ql
