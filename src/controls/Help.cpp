/*
 * Leads from a widget to a help page in three steps. The context number sits in a dynamic property
 * that HelpContextOf looks up along the chain of parents; PageOf turns the number into a page
 * through the two tables; ShowHelp loads that page into the single window held by g_help. The
 * contents page has no entry in the tables: its HTML is built from kPages when the browser asks
 * for it, and it stands in for contexts without a page.
 */
#include "controls/Help.h"

#include <QAction>
#include <QBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVariant>
#include <algorithm>

namespace ql {
namespace {

constexpr const char* kContextProperty = "helpContext";
// Serves both to build page addresses and to test them in loadResource, so the two cannot drift
// apart.
constexpr const char* kPageFolder = "/help/";
constexpr const char* kContentsName = "contents";
constexpr QSize kWindowSize{560, 520};

struct Page {
    const char* name;  ///< resources/help/NAME.html
    const char* title;
};

/// In the order of the contents.
constexpr Page kPages[] = {
    {"quick-guide", "Quick Guide to Using Quenderlane"},
    {"tracing", "Tracing"},
    {"trees", "Session trees and the content pane"},
    {"alerts", "Alert Messages"},
    {"violations", "Security Violations"},
    {"workspaces", "Workspaces"},
    {"switch-workspace", "Switch Workspace"},
    {"clear", "Clearing logged data"},
    {"delete-logs", "Delete Log Files"},
    {"options", "Options"},
    {"detection", "Suspicious Network Activity Detection Rules"},
    {"workstation-users", "Workstation users"},
    {"logon", "Users, log-on and passwords"},
    {"update", "Subscription Update"},
    {"usage-assistant", "Usage Assistant"},
    {"virus-list", "Detectable virus list"},
};

struct ContextRow {
    HelpContext context;
    const char* page;
};

// Several contexts may share a page. Each page named here must also stand in kPages, because
// PageOf dereferences what it finds there without a check.
constexpr ContextRow kContexts[] = {
    {help::AlertList, "alerts"},
    {help::SecurityViolations, "violations"},
    {help::UserPassword, "logon"},
    {help::LogOn, "logon"},
    {help::LogOff, "logon"},
    {help::ClearData, "clear"},
    {help::CompactData, "clear"},
    {help::SwitchWorkspace, "switch-workspace"},
    {help::DeleteLogFiles, "delete-logs"},
    {help::Options, "options"},
    {help::DetectionRules, "detection"},
    {help::WorkstationUsers, "workstation-users"},
    {help::VirusList, "virus-list"},
};

// Null means that the context has no row, which is also the case for kHelpContents.
const Page* PageOf(HelpContext context) {
    const auto row = std::ranges::find(kContexts, context, &ContextRow::context);
    if (row == std::end(kContexts)) return nullptr;
    return &*std::ranges::find_if(kPages, [&](const Page& page) { return std::string_view(page.name) == row->page; });
}

// The name "alerts" gives qrc:/help/alerts.html.
QUrl PageUrl(const char* name) {
    return QUrl(QString("qrc:%1%2.html").arg(kPageFolder, name));
}

// The links are relative. The browser resolves them against the address of the contents, so they
// land in the same folder and pass the test in loadResource.
QString ContentsHtml() {
    QString html = "<html><head><title>Contents</title></head><body><h2>Quenderlane-3 Help</h2><ul>";
    for (const Page& page : kPages) {
        html += QString("<li><a href=\"%1.html\">%2</a></li>").arg(page.name, page.title);
    }
    return html + "</ul><p>F1 in any window opens the page about it.</p></body></html>";
}

/// Shows our pages and nothing else: a link that leads anywhere but to them loads nothing.
class HelpBrowser final : public QTextBrowser {
public:
    HelpBrowser() {
        setOpenExternalLinks(false);
        // Links are followed inside the browser and so go through loadResource.
        setOpenLinks(true);
    }

    // Covers images and style sheets as well as pages. An empty variant refuses the request; the
    // contents must be caught before the base class, which would look for a resource of that name.
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() != "qrc" || !name.path().startsWith(kPageFolder)) return {};
        if (name == PageUrl(kContentsName)) return ContentsHtml();
        return QTextBrowser::loadResource(type, name);
    }
};

class HelpFrame final : public QWidget {
public:
    explicit HelpFrame(QWidget* parent) : QWidget(parent, Qt::Window), m_browser(new HelpBrowser) {
        // Closing destroys the window, which sets g_help back to null; the next ShowHelp builds a
        // new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName("help");
        resize(kWindowSize);
        auto* bar = new QToolBar;
        bar->addAction("Contents", [this] { Open(PageUrl(kContentsName)); });
        QAction* back = bar->addAction("Back", m_browser, &QTextBrowser::backward);
        // backwardAvailable reports only changes, so the state before the first one is set by
        // hand.
        back->setEnabled(false);
        connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        // A reader who is done closes it from the keyboard, as any other window of ours.
        auto* close = new QAction(this);
        close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)});
        close->setShortcutContext(Qt::WindowShortcut);
        connect(close, &QAction::triggered, this, &QWidget::close);
        addAction(close);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(m_browser);
        // Links and Back change the page without passing through Open, so the title has to be
        // renewed here too.
        connect(m_browser, &QTextBrowser::sourceChanged, this,
                [this] { setWindowTitle(m_browser->documentTitle() + " - Quenderlane-3 Help"); });
    }

    void Open(const QUrl& page) {
        m_browser->setSource(page);
        setWindowTitle(m_browser->documentTitle() + " - Quenderlane-3 Help");
    }

private:
    HelpBrowser* const m_browser;
};

// A QPointer, since the window can vanish by being closed or along with the owner that is its
// parent.
QPointer<HelpFrame> g_help;

}  // namespace

void SetHelpContext(QWidget* widget, HelpContext context) {
    widget->setProperty(kContextProperty, QVariant::fromValue(context));
}

// The walk does not stop at a window's edge: a dialog that names no context takes that of the
// window it belongs to. A null widget gives kHelpContents.
HelpContext HelpContextOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        const QVariant context = widget->property(kContextProperty);
        if (context.isValid()) return context.value<HelpContext>();
    }
    return kHelpContents;
}

std::optional<QString> HelpTitle(HelpContext context) {
    const Page* page = PageOf(context);
    if (!page) return std::nullopt;
    return QString(page->title);
}

// One window is reused and moved from owner to owner. It has to be a child of the window in front,
// or a modal dialog there would block it. A null near leaves it without an owner.
void ShowHelp(HelpContext context, QWidget* near) {
    if (context == kNoHelp) return;
    // A modal window blocks every window but its own.
    QWidget* owner = near ? near->window() : nullptr;
    // F1 in the help window itself leaves it where it belongs.
    if (g_help && owner == g_help) owner = g_help->parentWidget();
    if (!g_help) {
        g_help = new HelpFrame(owner);
    } else if (g_help->parentWidget() != owner) {
        // setParent makes the window anew and hides it, which can lose its place. The geometry is
        // therefore carried over, and show() below is needed even for a window that was open.
        const QRect place = g_help->geometry();
        g_help->setParent(owner, Qt::Window);
        g_help->setGeometry(place);
    }
    const Page* page = PageOf(context);
    g_help->Open(PageUrl(page ? page->name : kContentsName));
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
}

QWidget* HelpWindow() {
    return g_help;
}

}  // namespace ql
