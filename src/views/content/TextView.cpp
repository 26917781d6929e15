// What the content pane shows, and how it gets there.
#include "views/content/TextView.h"

#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/CornerButton.h"
#include "controls/InfoPopup.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/App.h"
#include "core/strings/Views.h"
#include "dialogs/ExpressDefBlockDlg.h"
#include "rules/RuleCodes.h"
#include "store/log/SessionFile.h"
#include "store/tables/StationTable.h"
#include "store/tree/LevelPaths.h"
#include "store/tree/TreeMDB.h"
#include "views/NodeIcons.h"
#include "views/content/BlockedSessionPage.h"
#include "views/content/BlockedUrlList.h"
#include "views/content/ContentHeader.h"
#include "views/content/HtmlView.h"
#include "views/content/LargeLogBar.h"
#include "views/content/LogView.h"
#include "views/mail/MailChild.h"

namespace ql {
namespace {

constexpr Duration kProgressInterval = 250ms;
constexpr Duration kLogLockWait = 2s;
constexpr std::chrono::milliseconds kListPollInterval = 1s;

struct ChildViewKind {
    PaneKind kind;
    const StringEntry& unavailable;
};
constexpr ChildViewKind kMessageViewKinds[] = {{PaneKind::Mail, Str::MailViewerUnavailable},
                                               {PaneKind::News, Str::NewsViewerUnavailable}};
constexpr double kTwipsPerPoint = 20;
/// Where Matched Rule opens, from the pane's top-left corner.
constexpr int kMatchedRuleInset = 10;

/// The node knows it once the session has been seen again; until then the record's time holds.
Seconds LastTimeOf(const NodeValues& leaf, const EventRecord& session) {
    if (leaf.lastTime > 0) return static_cast<Seconds>(leaf.lastTime);
    return static_cast<Seconds>(session.lastTime > 0 ? session.lastTime : session.startTime);
}

QFont LogFont(const CRegProfile& settings) {
    QFont font = MonospaceFont();
    if (const std::string face = settings.GetString("Window", "EditFont"); !face.empty()) {
        font.setFamily(QString::fromStdString(face));
    }
    if (const int twips = settings.GetInt("Window", "EditFontHeight", 0); twips > 0) {
        font.setPointSizeF(twips / kTwipsPerPoint);
    }
    return font;
}

QString Direction(const std::string& client, const std::string& server) {
    return DisplayLine(client) + " → " + DisplayLine(server);
}

QString Joined(QStringList parts) {
    parts.removeAll(QString());
    return parts.join("  ·  ");
}

}  // namespace

CTextView::CTextView(CKTAApp& app, FrameServices& frame, QWidget* parent, const ContentChildFactory& makeMessageView)
    : QWidget(parent),
      m_app(app),
      m_frame(frame),
      m_labels(app.Data(), app.GetEngine().ruleTexts),
      m_header(new ContentHeader),
      m_largeLog(new LargeLogBar),
      m_pages(new QStackedWidget),
      m_log(new LogView),
      m_blocked(new BlockedSessionPage(app, m_labels)),
      m_blockedList(new CBlockedUrlList(app, m_labels)),
      m_listPoll(new QTimer(this)),
      m_findBar(new FindBar(QText(Str::FindTextInLog), *m_log, m_log)),
      m_commands(new CommandSet(app.User(), WindowKind::ContentView, this)),
      m_loader(app.Data().logs, m_labels) {
    m_pages->addWidget(m_log);
    m_pages->addWidget(m_blocked);
    m_pages->addWidget(m_blockedList);
    new CCornerButton(m_blockedList);
    m_listPoll->setInterval(kListPollInterval);
    connect(m_listPoll, &QTimer::timeout, m_blockedList, &CBlockedUrlList::Update);
    CreateChildViews(makeMessageView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_largeLog);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_findBar);
    setFocusProxy(m_log);
    ApplyLogFont(LogFont(app.Settings()));
    new CCornerButton(m_log);
    AddCommands();
    AddEditRuleCommand();
    AddMatchedRuleCommand();
    AddBlockerCommand();
    AddUrlCategoryCommands();
    AddSessionCommands();

    connect(&m_loader, &LogLoader::LinesRead, this, &CTextView::OnLinesRead);
    connect(&m_loader, &LogLoader::Finished, this, &CTextView::OnFinished);
    connect(&m_loader, &LogLoader::SignatureTested, this, &CTextView::ShowSignature);
    connect(m_largeLog, &LargeLogBar::LoadRequested, this, &CTextView::LoadUpTo);
    connect(m_log, &LogView::LinkActivated, this, &CTextView::FollowLink);
    connect(m_log, &LogView::MenuRequested, this, [this](QPoint at) {
        if (m_content == Content::Log) m_commands->Popup(at, m_menu);
    });
    Clear();
}

CTextView::~CTextView() = default;

void CTextView::CreateChildViews(const ContentChildFactory& makeMessageView) {
    const auto add = [this](PaneKind kind, std::unique_ptr<ContentChild> view) {
        ContentChild*& child = m_children[static_cast<size_t>(kind) - 1];
        child = view.release();
        m_pages->addWidget(child);
        new CCornerButton(child);
        child->setContextMenuPolicy(Qt::CustomContextMenu);
        child->SetPaneMenu([this] {
            m_commands->Update();
            return m_childMenu + QList<QAction*>{nullptr, m_editRule};
        });
        connect(child, &QWidget::customContextMenuRequested, this,
                [this, child](QPoint at) { OpenChildMenu(child->mapToGlobal(at)); });
        child->SetFallback([this, kind] {
            if (m_content != Content::Child || m_childKind != kind) return;
            m_frame.SetStatusText(QText(Str::ViewerFailed));
            m_parentLog = kNoLog;
            Reload();
        });
    };
    for (const auto& [kind, unavailable] : kMessageViewKinds) {
        std::unique_ptr<ContentChild> view = makeMessageView ? makeMessageView(kind, this) : nullptr;
        if (view) {
            add(kind, std::move(view));
        } else {
            // Without a view to make the protocols are shown as text, as they always were; a view that fails says so.
            if (makeMessageView) ShowWarning(this, QText(unavailable));
            m_routing.Disable(kind);
        }
    }
    add(PaneKind::Html, std::make_unique<CHTMLView>(m_app, m_frame, m_labels));
}

ContentChild* CTextView::Child(PaneKind kind) const {
    const auto index = static_cast<size_t>(kind) - 1;
    return index < m_children.size() ? m_children[index] : nullptr;
}

PaneKind CTextView::ShownKind() const {
    switch (m_content) {
        case Content::Log:
            return PaneKind::Text;
        case Content::Child:
            return m_childKind;
        case Content::BlockedList:
            return PaneKind::BlockedList;
        default:
            return PaneKind::None;
    }
}

void CTextView::SelectBlockedBranch(std::shared_ptr<CTreeMDB> store, Ordering ordering, const NodeInfo& branch) {
    ForgetSession();
    if (branch.values.Kind() == NodeKind::Rule) m_event = branch.values.Event();
    const std::string label = m_labels.GetNodeLabel(branch.values);
    m_header->SetSession(Icon("blocked", Tone::Danger), "Blocked sessions",
                         branch.id == kRootNode ? QString() : DisplayLine(label));
    SetContent(Content::BlockedList);
    m_textOnly = false;
    m_blockedList->Fill(std::move(store), ordering, branch.id);
    m_listPoll->start();
}

void CTextView::SelectTreeItem(const CTreeMDB& store, const NodeInfo& leaf) {
    const std::optional<EventRecord> session = store.GetLeafRecord(leaf.id);
    if (!session) return Clear();
    const std::string server = m_labels.ServerName(session->server, session->hostName);
    const QString direction = Direction(m_labels.ClientName(session->client, session->clientUser), server);
    const QString rule = DisplayLine(m_app.GetEngine().ruleTexts.GetRuleStrings(session->eventId).name);
    ForgetSession();
    m_event = leaf.values.Event();
    m_matchedRule.emplace(session->eventId, LastTimeOf(leaf.values, *session));
    m_leafRecord = session;
    m_leafCode = TreeCodeOf(TreeKind::Sessions, *session);
    const RuleTexts& rules = m_app.GetEngine().ruleTexts;
    m_toggleRule->setText(rules.IsEventEnabled(session->eventId) ? "Disable &Rule" : "Enable &Rule");

    if (store.Kind() == TreeKind::Blocks) {
        m_header->SetSession(Icon("blocked", Tone::Danger), QText(Str::BlockedSessionTitle), Joined({direction, rule}));
        m_blocked->Show(*session);
        return SetContent(Content::BlockedSession);
    }

    m_textOnly = false;
    m_leafIsOpen = !leaf.values.IsEnded();
    m_blockSubject = SubjectOfLeaf(*session);
    const SessionType type{m_leafCode.Protocol()};
    const QString service = DisplayLine(m_labels.ServiceName(type, session->serviceOrActivity));
    const QString title = leaf.values.Kind() == NodeKind::Title ? DisplayLine(m_labels.MiscText(session->title))
                                                                : Joined({service, TimeText(session->startTime)});
    m_header->SetSession(ProtocolIcon(type), title, Joined({direction, rule}));
    ShowItem({.log = session->logId, .code = m_leafCode});
}

void CTextView::ShowActiveSession(const SessionViewItem& session, notice::SessionDataDump data, bool append) {
    LogRequest request{.log = data.logId,
                       .code = {2 * static_cast<int32_t>(session.sessionType)},
                       .display = m_request.display,
                       .limit = data.fileEnd,
                       .refuseLarge = m_request.refuseLarge,
                       .dump = std::move(data.entries)};
    if (append) {
        if (m_activeSession != session.sessionId || !IsLoadComplete()) return;
        m_request = std::move(request);
        return ReadOn();
    }
    ForgetSession();
    m_activeSession = session.sessionId;
    m_activeItem = session;
    // An open session is shown because the user asked for it, whatever rules it may match later.
    m_matchedRule.emplace(BuiltInEvent::kUserIntervention, std::nullopt);
    m_blockSubject = SubjectOfOpenSession(session);
    m_leafCode = request.code;
    const QString service = DisplayLine(m_labels.ServiceName(session.sessionType, session.serviceId));
    m_header->SetSession(
        Icon("activity", Tone::Good), Joined({service, TimeText(session.startTime)}),
        Joined({Direction(m_labels.ClientName(session.clientStation), m_labels.ServerName(session.serverStation)),
                QText(Str::SessionStillOpen)}));
    ShowItem(std::move(request));
}

void CTextView::Clear() {
    ForgetSession();
    const auto counted = [this] { return CountActiveCategories(m_app.Data().clients.GetTotals(), false) > 0; };
    if (m_hasShown && counted() && m_showDefaultPage && m_showDefaultPage()) return;
    SetContent(Content::Nothing);
}

void CTextView::ShowPage(QWidget* page, const QIcon& icon, const QString& title) {
    ForgetSession();
    if (m_page != page) {
        if (m_page) m_pages->removeWidget(m_page);
        m_page = page;
        m_pages->addWidget(page);
    }
    SetContent(Content::Page);
    m_header->SetSession(icon, title, {});
}

void CTextView::ForgetSession() {
    m_activeSession.reset();
    m_activeItem.reset();
    m_leafRecord.reset();
    m_siteUrl.reset();
    m_parentLog = kNoLog;
    m_event.reset();
    m_matchedRule.reset();
    m_blockSubject.reset();
}

void CTextView::SelectRule(EventId event) {
    Clear();
    m_event = event;
    m_commands->Update();
}

void CTextView::AddEditRuleCommand() {
    const auto isEditable = [this] {
        return m_event && !IsBuiltInEvent(*m_event) && !m_app.IsViewing() &&
               !m_app.GetEngine().rules.IsEventDeleted(*m_event);
    };
    m_editRule = m_commands->Add({.text = "Edit R&ule...",
                                  .right = Command::EditRule,
                                  .icon = "rules",
                                  .run = [this] { m_frame.EditRule(*m_event); },
                                  .enabled = isEditable});
    m_menu << nullptr << m_editRule;
}

void CTextView::AddMatchedRuleCommand() {
    QAction* matched = m_commands->Add({.text = "&Matched Rule",
                                        .icon = "rules",
                                        .tip = "What the rule that filed this session says of it",
                                        .run = [this] { ShowMatchedRule(); },
                                        .enabled = [this] { return m_matchedRule.has_value(); }});
    m_menu << matched;
    m_childMenu << nullptr << matched;
}

void CTextView::ShowMatchedRule() {
    if (!m_matchedRule) return;
    const auto& [event, lastTime] = *m_matchedRule;
    const RuleStrings rule = m_app.GetEngine().ruleTexts.GetRuleStrings(event);
    QList<std::pair<QString, QString>> lines;
    if (lastTime) lines.emplace_back(QText(Str::EventTime), TimeText(*lastTime));
    lines.emplace_back(DisplayLine(rule.name), DisplayText(rule.description));
    InfoPopup::Show(this, mapToGlobal(QPoint(kMatchedRuleInset, kMatchedRuleInset)), Icon("rules"),
                    QText(Str::MatchedRuleTitle), lines);
}

void CTextView::AddBlockerCommand() {
    QAction* define = m_commands->Add({.text = "&Define Blocker...",
                                       .right = Command::DefineBlocker,
                                       .icon = "blocked",
                                       .tip = "Block further sessions like this one",
                                       .run = [this] { RunDefineBlocker(m_app, *m_blockSubject, this); },
                                       .enabled = [this] { return CanDefineBlocker(); }});
    // A page or a message shown by its own view is the same session.
    m_menu << define;
    m_childMenu << nullptr << define;
}

bool CTextView::CanDefineBlocker() const {
    if (!m_blockSubject || m_app.IsViewing()) return false;
    const CRulesDB& rules = m_app.GetEngine().rules;
    if (m_blockSubject->isOpen) {
        const ServiceId* service = std::get_if<ServiceId>(&m_blockSubject->service);
        return service && rules.IsServiceBlockable(*service);
    }
    // A message is blocked through the session that carried it.
    const bool isMessage = CarriesMessages(m_blockSubject->type) && !m_leafCode.IsActivityLog();
    const EventId event = m_blockSubject->event;
    return !isMessage && !IsBuiltInEvent(event) && rules.IsEventBlockable(event);
}

QFont CTextView::GetLogFont() const {
    return m_log->font();
}

void CTextView::SetCharFormat(const QFont& font) {
    ApplyLogFont(font);
    m_app.Settings().Write({{"Window", "EditFont", font.family().toStdString()},
                            {"Window", "EditFontHeight", qRound64(font.pointSizeF() * kTwipsPerPoint)}});
}

void CTextView::ApplyLogFont(const QFont& font) {
    m_log->setFont(font);
    for (ContentChild* child : m_children) {
        if (child) child->SetTextFont(font);
    }
}

void CTextView::OnClearing() {
    // A playback holds its log open.
    for (CPlaybackDlg* playback : findChildren<CPlaybackDlg*>()) playback->close();
    // Nothing has been shown of the workspace to come, so that this shows the empty page.
    m_hasShown = false;
    Clear();
    m_loader.StopAndWait();
}

void CTextView::OnNotice(const Notice& notice) {
    if (holds_alternative<notice::RefreshActiveSession>(notice) && m_activeSession && m_app.GetOptions().autoRefresh) {
        Refresh();
    }
}

/// Also ends what was going on with the content before.
void CTextView::SetContent(Content content, PaneKind child) {
    const bool pageLeft = m_content == Content::Page && content != Content::Page;
    if (m_content == Content::Child && (content != Content::Child || child != m_childKind)) {
        Child(m_childKind)->ClearContent();
    }
    if (content != Content::BlockedList) {
        m_listPoll->stop();
        m_blockedList->Empty();
    }
    m_content = content;
    m_childKind = content == Content::Child ? child : PaneKind::None;
    if (content != Content::Nothing && content != Content::Page) m_hasShown = true;
    m_loader.Stop();
    m_loadedSize.reset();
    m_logFlags = 0;
    ShowSignature(std::nullopt);
    ShowProgress(100);
    m_log->Clear(content == Content::Nothing ? "Select a session on the left to read it here." : "");
    m_largeLog->hide();
    m_header->setVisible(content != Content::Nothing);
    m_header->Tools().setVisible(content == Content::Log);
    if (content != Content::Log) m_findBar->hide();
    m_pages->setCurrentWidget(content == Content::BlockedSession ? static_cast<QWidget*>(m_blocked)
                              : content == Content::BlockedList  ? m_blockedList
                              : content == Content::Child        ? Child(child)
                              : content == Content::Page         ? m_page
                                                                 : m_log);
    m_commands->Update();
    if (pageLeft) emit PageLeft(m_page);
}

void CTextView::ShowItem(LogRequest request) {
    m_request = std::move(request);
    m_request.display = LogDisplay::Ascii;
    m_request.refuseLarge = true;
    m_chosenLimit = kWholeLog;
    m_parentLog = kNoLog;
    FindSite();
    const PaneKind kind = m_routing.KindOf(m_request.code);
    if (Child(kind) && !m_textOnly && !m_activeSession && m_request.log >= 0 && ShowInChild(kind)) return;
    Reload();
}

bool CTextView::ShowInChild(PaneKind kind) {
    SessionFile log(m_app.Data().logs);
    if (log.OpenById(m_request.log, LogAccess::Read, kLogLockWait) != LogOpenResult::Opened) {
        m_frame.SetStatusText(QText(Str::ViewerFailed));
        return false;
    }
    const SessionFileHeader header = log.GetHeader();
    // The dialogue of a mail or news session is read as text, with links to its messages; a log whose content the
    // rules hide is shown only as the text view masks it.
    const bool isDialogue = header.parentId == kNoLog && kind != PaneKind::Html;
    if (isDialogue || header.flags & LogFlag::kHiddenContent) return false;

    ContentChild& child = *Child(kind);
    if (!child.ShowLog(log, {.log = m_request.log, .code = m_request.code, .displayMode = 1})) {
        child.ClearContent();
        m_frame.SetStatusText(QText(Str::ViewerFailed));
        return false;
    }
    SetContent(Content::Child, kind);
    m_parentLog = header.parentId;
    m_logFlags = header.flags;
    ShowSignature(std::nullopt);
    return true;
}

void CTextView::Reload() {
    SetContent(Content::Log);
    ApplyWrapping();
    LogRequest request = m_request;
    if (m_chosenLimit < request.limit) {
        request.limit = m_chosenLimit;
        request.dump.clear();
    }
    m_followsEnd = m_activeSession && m_chosenLimit == kWholeLog;
    m_nextProgress = Clock::Monotonic() + kProgressInterval;
    m_loader.Start(std::move(request));
}

void CTextView::ReadOn() {
    // What has grown large before the user's eyes needs no question.
    m_request.refuseLarge = false;
    LogRequest request = m_request;
    request.from = *std::exchange(m_loadedSize, std::nullopt);
    m_followsEnd = !m_activeSession || m_log->IsAtEnd();
    m_nextProgress = Clock::Monotonic() + kProgressInterval;
    m_loader.Start(std::move(request));
}

void CTextView::LoadUpTo(uint64_t limit) {
    m_chosenLimit = limit;
    m_request.refuseLarge = false;
    m_log->setFocus();
    Reload();
}

void CTextView::OnLinesRead(LogLines& lines, int percent) {
    m_log->Add(std::move(lines));
    if (m_followsEnd) m_log->ScrollToEnd();
    if (Clock::Monotonic() >= m_nextProgress) ShowProgress(percent);
}

void CTextView::OnFinished(const LogOutcome& outcome) {
    ShowProgress(100);
    m_logFlags = outcome.flags;
    ShowSignature(std::nullopt);
    if (outcome.result == LogOutcome::Result::TooLarge) {
        m_largeLog->Ask(outcome.size);
    } else if (m_chosenLimit < outcome.size) {
        m_largeLog->OfferRest(outcome.size);
    } else if (outcome.result == LogOutcome::Result::Read) {
        m_loadedSize = outcome.end;
    }
    m_commands->Update();
}

void CTextView::ShowProgress(int percent) {
    m_nextProgress = Clock::Monotonic() + kProgressInterval;
    m_header->SetProgress(percent);
    if (std::exchange(m_showsProgress, percent < 100) || m_showsProgress) {
        const Path name = m_app.Data().logs.GetPath(m_request.log).filename();
        m_frame.SetStatusText(m_showsProgress ? QText(Str::LoadingLog, name, percent) : QString());
    }
}

void CTextView::ShowSignature(std::optional<DigestResult> result) {
    if (result == DigestResult::Modified || result == DigestResult::Corrupted) {
        return m_header->SetBadge("Modified after signing", Tone::Danger);
    }
    const bool intact = result == DigestResult::Intact;
    const char* signature = intact ? "Signature intact" : m_logFlags & LogFlag::kSigned ? "Signed" : "";
    m_header->SetBadge(Joined({signature, m_logFlags & LogFlag::kEnciphered ? "Encrypted" : ""}),
                       intact ? Tone::Good : Tone::Muted);
}

void CTextView::FollowLink(LogLink link) {
    const auto leaf = m_app.Data().trees.Visible(TreeKind::Sessions)->FindLeafOfLog(link.log);
    if (!leaf && !m_app.User().IsAdministrator()) return ShowError(this, QText(Str::NotEnoughRights));

    const bool selectsLeaf = leaf && !link.toSession && !m_leafCode.IsActivityLog() && !m_activeSession;
    m_activeSession.reset();
    ShowItem({.log = link.log, .code = {2 * m_leafCode.Protocol() + link.toSession}});
    if (selectsLeaf) emit MessageOpened(*leaf);
}

}  // namespace ql
