#include "views/active/ActiveSessionsWnd.h"

#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/Icons.h"
#include "controls/ListView.h"
#include "controls/MessageBoxes.h"
#include "core/strings/Views.h"
#include "views/NodeIcons.h"
#include "views/content/TextView.h"

namespace ql {
namespace {

constexpr Duration kPollInterval = 500ms;

ListModelBase::Key KeyOf(SessionId id) {
    return static_cast<ListModelBase::Key>(id);
}

}  // namespace

CActiveSessionsWnd::CActiveSessionsWnd(CKTAApp& app, CTextView& content, QWidget* parent)
    : QWidget(parent),
      m_app(app),
      m_content(content),
      m_labels(app.Data(), app.GetEngine().ruleTexts),
      m_model(MakeModel()),
      m_list(new ListView(m_model, "Open connections of the services that a rule watches appear here.")),
      m_commands(new CommandSet(app.User(), WindowKind::ActiveSessions, this)) {
    const QList<QAction*> actions = AddCommands();
    auto* tools = new QToolBar;
    tools->setIconSize(kPaneToolIconSize);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AddActions(tools, actions);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName("Active sessions");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_list);
    setFocusProxy(m_list);

    connect(&m_poll, &QTimer::timeout, this, &CActiveSessionsWnd::Poll);
    connect(m_list, &ListView::SelectionChanged, m_commands, qOverload<>(&CommandSet::Update));
    connect(m_list, &ListView::MenuRequested, this, [this, actions](QPoint at) { m_commands->Popup(at, actions); });
    connect(m_list, &ListView::activated, actions.front(), &QAction::trigger);
    connect(&content, &CTextView::RefreshRequested, this, &CActiveSessionsWnd::RefreshShown);
}

CActiveSessionsWnd::Model* CActiveSessionsWnd::MakeModel() {
    using Item = const SessionViewItem&;
    auto* model = new Model(
        {{.title = QText(Str::SessionService),
          .width = 12,
          .text = [this](Item item) { return DisplayLine(m_labels.ServiceName(item.sessionType, item.serviceId)); },
          // Numbers sort downward first.
          .number = [](Item item) { return -(item.otherServiceId + static_cast<int32_t>(item.sessionType)); },
          .alignLeft = true},
         {.title = QText(Str::SessionClient),
          .width = 13,
          .text = [this](Item item) { return DisplayLine(m_labels.ClientName(item.clientStation)); }},
         {.title = QText(Str::SessionServer),
          .width = 13,
          .text = [this](Item item) { return DisplayLine(m_labels.ServerName(item.serverStation)); }},
         {.title = QText(Str::SessionStartTime),
          .width = 14,
          .text = [](Item item) { return DisplayLine(FormatLocalTime(item.startTime, "%b %d,%H:%M:%S")); },
          .number = [](Item item) { return item.startTime; },
          .alignLeft = true}},
        [](Item item) { return KeyOf(item.sessionId); }, this);
    model->SetStyle([this](Item item, int column, int role) -> QVariant {
        if (role == Qt::DecorationRole && column == 0) return IconOf(item);
        if (role != Qt::ToolTipRole) return {};
        return DisplayLine(Format("%s:%d → %s:%d (%s)", item.clientIp, item.clientPort, item.serverIp, item.serverPort,
                                  item.isTcp ? "TCP" : "UDP"));
    });
    model->SetFilter([&network = m_app.Data().network](Item item) {
        return network.IsClientIncluded(item.clientIp) && network.IsServerIncluded(item.serverIp);
    });
    return model;
}

QIcon CActiveSessionsWnd::IconOf(const SessionViewItem& session) const {
    if (m_content.ShownActiveSession() == session.sessionId) return Icon("activity", Tone::Good);
    return m_viewed.contains(session.sessionId) ? Icon("activity", Tone::Muted) : ProtocolIcon(session.sessionType);
}

QList<QAction*> CActiveSessionsWnd::AddCommands() {
    const auto anyIsTcp = [this] {
        return std::ranges::any_of(m_list->SelectedRows(), [this](int row) { return m_model->At(row).isTcp != 0; });
    };
    QAction* view = m_commands->Add({.text = "&View Session Log",
                                     .right = Command::ViewSessionLog,
                                     .icon = "text",
                                     .tip = "Follow the selected session in the content pane",
                                     .run = [this] { ViewSession(); },
                                     .enabled = [this] { return ViewableSession() != nullptr; }});
    QAction* log = m_commands->Add({.text = "&Log Event(s)",
                                    .icon = "save",
                                    .tip = "Keep the logs of the selected sessions",
                                    .run = [this] { LogSessions(); },
                                    .enabled = [this] { return m_list->HasSelection(); }});
    QAction* terminate = m_commands->Add({.text = "&Terminate Session",
                                          .right = Command::TerminateSession,
                                          .icon = "blocked",
                                          .tone = Tone::Danger,
                                          .tip = "Reset the selected TCP connections",
                                          .run = [this] { TerminateSessions(); },
                                          .enabled = anyIsTcp});
    for (const auto& [action, label] : {std::pair(view, "View"), {log, "Log"}, {terminate, "Terminate"}}) {
        action->setIconText(label);
    }
    return {view, log, terminate};
}

// Minimising the window also shows and hides its widgets, spontaneously; that changes nothing here.
void CActiveSessionsWnd::showEvent(QShowEvent* event) {
    if (event->spontaneous()) return;
    m_content.Clear();
    m_poll.start(kPollInterval);
    Poll();
}

void CActiveSessionsWnd::hideEvent(QHideEvent* event) {
    if (event->spontaneous()) return;
    m_poll.stop();
    m_awaited.reset();
    if (m_content.ShownActiveSession()) m_content.Clear();
}

void CActiveSessionsWnd::Poll() {
    // Names may have been resolved.
    m_list->viewport()->update();
    m_model->Apply(m_app.Control().Sessions().ChangesSince(m_model->Seen()));

    const auto hasEnded = [this](SessionId id) { return m_model->Find(KeyOf(id)) == nullptr; };
    std::erase_if(m_viewed, hasEnded);
    if (const auto shown = m_content.ShownActiveSession(); shown && hasEnded(*shown)) m_content.Clear();
    if (m_awaited && m_awaited->append && hasEnded(m_awaited->session.sessionId)) m_awaited.reset();
}

std::vector<SessionViewItem> CActiveSessionsWnd::SelectedSessions() const {
    std::vector<SessionViewItem> sessions;
    for (const int row : m_list->SelectedRows()) sessions.push_back(m_model->At(row));
    return sessions;
}

const SessionViewItem* CActiveSessionsWnd::ViewableSession() const {
    const int row = m_list->SelectedRow();
    return row >= 0 && m_model->At(row).sessionType != SessionType::Http ? &m_model->At(row) : nullptr;
}

void CActiveSessionsWnd::ViewSession() {
    if (const SessionViewItem* session = ViewableSession()) Request({*session});
}

void CActiveSessionsWnd::RefreshShown() {
    const auto shown = m_content.ShownActiveSession();
    const SessionViewItem* session = shown ? m_model->Find(KeyOf(*shown)) : nullptr;
    if (session && !m_awaited) Request({*session, true});
}

void CActiveSessionsWnd::Request(ShowRequest request) {
    m_awaited = request;
    if (m_app.GetEngine().analyzer.ShowSession(request.session)) return;
    OnCommandFailed({request.session.sessionId, SessionCommand::Show, true});
}

void CActiveSessionsWnd::TerminateSessions() {
    for (const SessionViewItem& session : SelectedSessions()) {
        if (!session.isTcp || m_app.GetEngine().analyzer.KillSession(session)) continue;
        OnCommandFailed({session.sessionId, SessionCommand::Kill});
    }
}

void CActiveSessionsWnd::LogSessions() {
    for (const SessionViewItem& session : SelectedSessions()) {
        if (!m_app.GetEngine().analyzer.LogSession(session)) OnCommandFailed({session.sessionId, SessionCommand::Log});
    }
}

void CActiveSessionsWnd::OnNotice(const Notice& notice) {
    if (const auto* shown = get_if<notice::SessionShown>(&notice)) {
        OnSessionData({.sessionId = shown->sessionId, .logId = shown->logId, .fileEnd = kWholeLog});
    } else if (const auto* dump = get_if<notice::SessionDataDump>(&notice)) {
        OnSessionData(*dump);
    } else if (const auto* failure = get_if<notice::SessionCommandFailed>(&notice)) {
        OnCommandFailed(*failure);
    }
}

void CActiveSessionsWnd::OnSessionData(notice::SessionDataDump data) {
    if (!m_awaited || m_awaited->session.sessionId != data.sessionId) return;
    const auto [session, append] = *std::exchange(m_awaited, std::nullopt);
    const bool isListed = m_model->Find(KeyOf(session.sessionId)) != nullptr;
    if (!isListed || (data.logId == kNoLog && data.entries.empty())) {
        if (append) return;
        m_content.Clear();
        return Report(QText(isListed ? Str::NoSessionData : Str::SessionAlreadyEnded));
    }
    m_viewed.insert(session.sessionId);
    m_content.ShowActiveSession(session, std::move(data), append);
    m_list->viewport()->update();
}

void CActiveSessionsWnd::OnCommandFailed(const notice::SessionCommandFailed& failure) {
    if (failure.command == SessionCommand::Show) {
        if (!m_awaited || m_awaited->session.sessionId != failure.sessionId) return;
        m_content.Clear();
        if (std::exchange(m_awaited, std::nullopt)->append) return;
    }
    if (failure.noSuchSession) return Report(QText(Str::SessionAlreadyEnded));
    Report(failure.command == SessionCommand::Kill ? "The session could not be terminated."
                                                   : "The session could not be logged.");
}

/// Does not wait, and opens one box for many sessions that fail alike.
void CActiveSessionsWnd::Report(const QString& text) {
    if (std::exchange(m_reported, text) == text) return;
    QMessageBox* box = MakeMessageBox(this, QMessageBox::Information, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QDialog::finished, this, [this] { m_reported.clear(); });
    box->open();
}

}  // namespace ql
