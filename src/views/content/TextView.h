// The content pane: the log of the selected tree leaf or active session, or what is known of a blocked session.
#pragma once

#include <QWidget>
#include <functional>

#include "app/quick/QuickRules.h"
#include "controls/Pane.h"
#include "views/NodeLabels.h"
#include "views/content/ContentKinds.h"
#include "views/content/LogLoader.h"
#include "views/content/PlaybackDlg.h"

class QPrinter;
class QStackedWidget;
class QTimer;

namespace ql {

class BlockedSessionPage;
class CBlockedUrlList;
class CKTAApp;
class CommandSet;
class ContentHeader;
class CTreeMDB;
class FindBar;
class LargeLogBar;
class LogView;

class CTextView final : public QWidget, public Pane {
    Q_OBJECT

public:
    /// Without a view of a kind its protocols are shown as text.
    CTextView(CKTAApp& app, FrameServices& frame, QWidget* parent = nullptr,
              const ContentChildFactory& makeMessageView = {});
    ~CTextView() override;

    void SelectTreeItem(const CTreeMDB& store, const NodeInfo& leaf);
    /// Lists the blocked sessions below a branch of the blocked-sessions tree.
    void SelectBlockedBranch(std::shared_ptr<CTreeMDB> store, Ordering ordering, const NodeInfo& branch);
    /// With `append` only what is new is added to what is shown of the same session.
    void ShowActiveSession(const SessionViewItem& session, notice::SessionDataDump data, bool append);
    /// Shows the empty page, or, once something was shown and traffic was counted, the default page.
    void Clear();
    /// The default page, such as the graph of the protocols' shares, which the frame provides; it returns whether
    /// the pane shows it now.
    void SetDefaultPage(std::function<bool()> show) { m_showDefaultPage = std::move(show); }
    /// The same for a rule's branch, whose rule Edit Rule then opens.
    void SelectRule(EventId event);
    /// Shows a page of another window, such as a graph, until the pane shows something else. The Edit commands go
    /// to the page when it is a Pane; the pane does not own it.
    void ShowPage(QWidget* page, const QIcon& icon, const QString& title);
    bool IsShowingPage(const QWidget* page) const { return m_content == Content::Page && m_page == page; }
    /// For the rule of the selected tree item; the trees have it in their menus too.
    QAction* EditRuleAction() const { return m_editRule; }

    /// The terminal in which Playback shows a session, and the local port at which its client connects.
    void SetTerminal(TerminalCall terminal, uint16_t port = kPlaybackPort) {
        m_terminal = std::move(terminal);
        m_playbackPort = port;
    }

    QFont GetLogFont() const;
    /// Its family and size are kept in the settings.
    void SetCharFormat(const QFont& font);

    std::optional<SessionId> ShownActiveSession() const { return m_activeSession; }
    /// Whether the last reading came to the end of the log, so that another can go on from there.
    bool IsLoadComplete() const { return m_loadedSize.has_value(); }
    /// While a log is being read into the text view.
    bool IsLoading() const { return m_loader.IsLoading(); }
    LogView& Log() const { return *m_log; }
    CBlockedUrlList& BlockedList() const { return *m_blockedList; }
    /// Of the log or list shown; None while there is none.
    PaneKind ShownKind() const;
    ContentChild* Child(PaneKind kind) const;

    /// What the pane shows, on the printer's pages.
    void PrintTo(QPrinter& printer);
    bool CanPrint() const;

    bool CanDo(EditCommand command) const override;
    void Do(EditCommand command) override;
    void OnClearing() override;
    void OnNotice(const Notice& notice) override;

signals:
    /// The shown active session should be asked for its data again.
    void RefreshRequested();
    /// A link has led to the log of this leaf of the logged sessions.
    void MessageOpened(ql::NodeId leaf);
    /// The page of ShowPage is no longer shown.
    void PageLeft(QWidget* page);

private:
    enum class Content { Nothing, Log, BlockedSession, BlockedList, Child, Page };

    void CreateChildViews(const ContentChildFactory& makeMessageView);
    /// To the log and to what the child views show as text.
    void ApplyLogFont(const QFont& font);
    /// False when the view cannot show the log, which then goes to the text view.
    bool ShowInChild(PaneKind kind);

    void AddCommands();
    void AddEditRuleCommand();
    void AddMatchedRuleCommand();
    /// The rule of the shown session beside the pane's top-left corner.
    void ShowMatchedRule();
    void AddBlockerCommand();
    bool CanDefineBlocker() const;
    /// Define URL Categories and Define URL Blocker by Categories, for the web page shown.
    void AddUrlCategoryCommands();
    QAction* AddDisplayCommand(const QString& text, LogDisplay display);
    void SetContent(Content content, PaneKind child = PaneKind::None);
    void ApplyWrapping();

    /// Forgets the format and the answer about the size, which belong to the log shown before.
    void ShowItem(LogRequest request);
    /// True when the leaf is a message that its view shows.
    void Reload();
    void ReadOn();
    void LoadUpTo(uint64_t limit);
    void OnLinesRead(LogLines& lines, int percent);
    void OnFinished(const LogOutcome& outcome);
    void ShowSignature(std::optional<DigestResult> result);
    void ShowProgress(int percent);

    void OpenChildMenu(QPoint globalPosition);
    void Print(bool preview);
    /// Shows the log as text, or the way its protocol is shown.
    void ShowFormatted(bool formatted);
    bool CanShowFormatted() const;

    /// Of the item shown before.
    void ForgetSession();
    void AddSessionCommands();
    bool CanToggleRule() const;
    void ToggleRule();
    void ConnectToSite();
    bool CanPlayback() const;
    void Playback();
    bool CanShowSessionLog() const;
    void ShowSessionLog();
    /// The URL of the log shown now; that of the item before is forgotten.
    void FindSite();

    void FollowLink(LogLink link);
    bool CanRefresh() const;
    void Refresh();
    void Copy();
    void CheckLogFile();

    CKTAApp& m_app;
    FrameServices& m_frame;
    const NodeLabels m_labels;
    ContentHeader* const m_header;
    LargeLogBar* const m_largeLog;
    QStackedWidget* const m_pages;
    LogView* const m_log;
    BlockedSessionPage* const m_blocked;
    CBlockedUrlList* const m_blockedList;
    QTimer* const m_listPoll;
    ContentRouting m_routing;
    std::array<ContentChild*, kMessageKinds> m_children{};
    PaneKind m_childKind = PaneKind::None;
    QWidget* m_page = nullptr;
    FindBar* const m_findBar;
    CommandSet* const m_commands;
    QList<QAction*> m_menu;
    QList<QAction*> m_childMenu;
    QAction* m_loadFromHost = nullptr;
    bool m_textOnly = false;
    QAction* m_editRule = nullptr;
    bool m_wrapText = false;
    std::function<bool()> m_showDefaultPage;
    /// Once a log, a list or an active session was shown.
    bool m_hasShown = false;

    Content m_content = Content::Nothing;
    Pane* ShownPane() const;
    std::optional<SessionId> m_activeSession;
    /// Of the shown active session, which Log Event keeps.
    std::optional<SessionViewItem> m_activeItem;
    /// Of the selected leaf, for the commands that act on its session or its site.
    std::optional<EventRecord> m_leafRecord;
    /// The URL that the shown leaf's log names; none for an item without one.
    std::optional<std::pair<UrlRecord, bool>> m_siteUrl;
    /// The session log of the message that a mail or news view shows.
    LogId m_parentLog = kNoLog;
    QAction* m_toggleRule = nullptr;
    TerminalCall m_terminal = TelnetTerminal;
    uint16_t m_playbackPort = kPlaybackPort;
    std::optional<EventId> m_event;
    /// What Matched Rule shows: the shown session's rule and when it last matched, none for an open session.
    std::optional<std::pair<EventId, std::optional<Seconds>>> m_matchedRule;
    /// The session that Define Blocker would block.
    std::optional<BlockSubject> m_blockSubject;
    TreeCode m_leafCode;
    bool m_leafIsOpen = false;

    LogRequest m_request;
    uint64_t m_chosenLimit = kWholeLog;
    std::optional<uint64_t> m_loadedSize;
    uint32_t m_logFlags = 0;
    bool m_followsEnd = false;
    Duration m_nextProgress{};
    bool m_showsProgress = false;
    LogLoader m_loader;
};

}  // namespace ql
