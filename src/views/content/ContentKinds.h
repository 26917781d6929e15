// Which view of the content pane shows the log of a protocol, and the views that show a log their own way.
#pragma once

#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "controls/Pane.h"
#include "store/tree/TreeNode.h"

class QAction;
class QPrinter;

namespace ql {

class SessionFile;

enum class PaneKind : int8_t { None = -1, Text = 0, Mail = 1, News = 2, Html = 3, BlockedList = 4 };
inline constexpr size_t kMessageKinds = 3;  ///< mail, news and web page

/// The protocols of every kind but the text view lose it for the rest of the run once its view cannot be made.
class ContentRouting {
public:
    PaneKind KindOf(TreeCode code) const;
    /// Its protocols go to the text view.
    void Disable(PaneKind kind);

private:
    static constexpr size_t kOtherIndex = 10;
    using enum PaneKind;
    /// By protocol code, and one for activity logs and unknown codes.
    std::array<PaneKind, 11> m_kinds{Mail, Mail, Text, Html, News, News, News, Text, Text, Mail, Text};
};

/// What the pane knows of the log that a view is to show.
struct ShownLog {
    LogId log = kNoLog;
    TreeCode code;
    /// The display mode of the text view, for a view that decodes by it.
    int displayMode = 1;
};

/// A view of the pane that shows a mail, an article or a page in place of the text of its log.
class ContentChild : public QWidget, public Pane {
public:
    using QWidget::QWidget;

    /// Reads what it shows from the log, which stands at its first record. False when the log holds nothing that the
    /// view can show; the pane then shows the log as text.
    virtual bool ShowLog(SessionFile& log, const ShownLog& shown) = 0;
    /// While what it shows is still being made away from the window.
    virtual bool IsBuilding() const { return false; }
    /// Lets go of what it shows, and stops what it was doing for it.
    virtual void ClearContent() = 0;
    /// The view's own commands, which its context menu shows ahead of the pane's.
    virtual QList<QAction*> MenuActions() { return {}; }
    /// What the view shows, on the printer's pages.
    virtual void Print(QPrinter& printer) = 0;
    /// Of what it shows as a page, 0 to 4 (kZoomFactors); none while it shows no page.
    virtual std::optional<int> ZoomLevel() const { return std::nullopt; }
    virtual void SetZoom(int /*level*/) {}
    /// The font of what it shows as text, which the pane's font command sets.
    virtual void SetTextFont(const QFont& /*font*/) {}

    /// The pane's commands, which the view's own context menus show after its own.
    void SetPaneMenu(std::function<QList<QAction*>()> actions) { m_paneMenu = std::move(actions); }
    QList<QAction*> PaneMenu() const { return m_paneMenu ? m_paneMenu() : QList<QAction*>{}; }
    /// Called when what ShowLog took turns out, away from the window, to be nothing that the view can show.
    void SetFallback(std::function<void()> fallback) { m_fallback = std::move(fallback); }

protected:
    void FallBack() const {
        if (m_fallback) m_fallback();
    }

private:
    std::function<QList<QAction*>()> m_paneMenu;
    std::function<void()> m_fallback;
};

/// The page sizes of the views that show pages, in percent.
inline constexpr std::array kZoomFactors{75, 90, 100, 125, 150};
/// The font of a page at a zoom level, an index of kZoomFactors.
QFont ZoomedFont(QFont font, int level);

/// Makes the view of a kind of 1 to 3; null when it cannot.
using ContentChildFactory = std::function<std::unique_ptr<ContentChild>(PaneKind kind, QWidget* parent)>;

}  // namespace ql
