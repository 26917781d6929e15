// The content pane's commands that act on the shown session: its rule, its site, its log and its playback.
#include "actions/Placeholders.h"
#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Update.h"
#include "core/strings/Views.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "rules/RuleCodes.h"
#include "store/log/SessionFile.h"
#include "views/content/TextView.h"

namespace ql {
namespace {

constexpr Duration kUrlLockWait = 100ms;

/// The URL among the alert records of a log, with whether its host is a text rather than a server station.
std::optional<std::pair<UrlRecord, bool>> ReadSiteUrl(SessionLogFolder& logs, LogId id) {
    SessionFile log(logs);
    if (id < 0 || log.OpenById(id, LogAccess::Read, kUrlLockWait) != LogOpenResult::Opened) return std::nullopt;
    if (!log.FindRecord({LogRecordType::AlertUrlByStation, LogRecordType::AlertUrlByHostName})) return std::nullopt;
    const std::optional<UrlRecord> url = log.ReadValue<UrlRecord>();
    if (url) return std::pair(*url, log.GetRecordType() == LogRecordType::AlertUrlByHostName);
    return std::nullopt;
}

}  // namespace

void CTextView::AddSessionCommands() {
    m_toggleRule = m_commands->Add({.text = "Disable &Rule",
                                    .right = Command::ToggleRule,
                                    .icon = "rules",
                                    .tip = "Switch the rule that filed this session off or on",
                                    .run = [this] { ToggleRule(); },
                                    .enabled = [this] { return CanToggleRule(); }});
    QAction* connectToSite =
        m_commands->Add({.text = "&Connect to Site",
                         .icon = "web",
                         .tip = "Open the session's server with the helper program of its protocol",
                         .run = [this] { ConnectToSite(); },
                         .enabled =
                             [this] {
                                 const auto helper = m_app.GetOptions().GetHelper(m_leafCode.value);
                                 return m_leafRecord && !m_activeSession && helper && !helper->path.empty();
                             }});
    QAction* playback = m_commands->Add({.text = "&Playback",
                                         .icon = "terminal",
                                         .tip = "Replay the terminal session in a terminal window",
                                         .run = [this] { Playback(); },
                                         .enabled = [this] { return CanPlayback(); }});
    QAction* sessionLog = m_commands->Add({.text = "&Session Log",
                                           .icon = "session",
                                           .tip = "Show the log of the session that carried this message",
                                           .run = [this] { ShowSessionLog(); },
                                           .enabled = [this] { return CanShowSessionLog(); }});
    QAction* logEvent = m_commands->Add({.text = "&Log Event",
                                         .icon = "save",
                                         .tip = "Keep the log of the shown open session",
                                         .run =
                                             [this] {
                                                 if (!m_app.GetEngine().analyzer.LogSession(*m_activeItem)) {
                                                     ShowWarning(this, QText(Str::SessionAlreadyEnded));
                                                 }
                                             },
                                         .enabled = [this] { return m_activeItem.has_value(); }});
    m_menu << nullptr << m_toggleRule << connectToSite << playback << logEvent;
    m_childMenu << sessionLog << m_toggleRule << connectToSite;
}

bool CTextView::CanToggleRule() const {
    if (!m_leafRecord || m_activeSession || m_app.IsViewing()) return false;
    const EventId event = m_leafRecord->eventId;
    return !IsBuiltInEvent(event) && !m_app.GetEngine().rules.IsEventDeleted(event);
}

void CTextView::ToggleRule() {
    if (!CanToggleRule()) return;
    RuleTexts& rules = m_app.GetEngine().ruleTexts;
    rules.ToggleEventEnabled(m_leafRecord->eventId);
    m_toggleRule->setText(rules.IsEventEnabled(m_leafRecord->eventId) ? "Disable &Rule" : "Enable &Rule");
}

void CTextView::ConnectToSite() {
    const std::optional<Helper> helper = m_app.GetOptions().GetHelper(m_leafCode.value);
    if (!m_leafRecord || !helper || helper->path.empty()) return;
    ActionPacket packet;
    packet.sessionType = m_leafRecord->sessionType;
    packet.clientStationId = m_leafRecord->client;
    packet.serverStationId = m_leafRecord->server;
    packet.titleId = m_leafRecord->title;
    if (m_siteUrl) packet.fullUrl = m_labels.FormatUrlRecord(m_siteUrl->first, m_siteUrl->second);

    const WorkspaceData& data = m_app.Data();
    const AlertTables tables{
        data.clients, data.servers, data.userNames, data.miscTexts, m_app.GetEngine().ruleTexts, m_app.Data().logs};
    // Each argument of the template is expanded by itself, and a captured value may not pass for an option.
    const CPlaceholderExpander expander(packet, tables);
    const std::optional<std::vector<std::string>> arguments =
        expander.ExpandArgumentsRefusingOptions(helper->commandLine);
    if (!arguments) {
        return ShowError(this, QText(Str::CannotStartChild),
                         "A name or URL of the session would start an argument with \"-\".");
    }
    try {
        StartProgram({.program = helper->path, .arguments = *arguments});
    } catch (const Error& error) {
        ShowError(this, QText(Str::CannotStartChild), QString::fromStdString(error.what()));
    }
}

bool CTextView::CanPlayback() const {
    return m_content == Content::Log && !m_activeSession && m_request.log >= 0 && !m_leafCode.IsActivityLog() &&
           SessionType{m_leafCode.Protocol()} == SessionType::Telnet && !CanRefresh();
}

void CTextView::Playback() {
    if (!CanPlayback()) return;
    CPlaybackDlg* dialog = CPlaybackDlg::Open(m_app.Data().logs, m_request.log, this, m_terminal, m_playbackPort);
    if (!dialog) return ShowError(this, QText(Str::ErrorOpeningLog).trimmed());
    dialog->setWindowFlag(Qt::Window);
    dialog->show();
}

bool CTextView::CanShowSessionLog() const {
    return m_content == Content::Child && (m_childKind == PaneKind::Mail || m_childKind == PaneKind::News) &&
           m_parentLog != kNoLog;
}

void CTextView::ShowSessionLog() {
    if (!CanShowSessionLog()) return;
    const LogId parent = m_parentLog;
    ShowItem({.log = parent, .code = {2 * m_leafCode.Protocol() + 1}});
}

void CTextView::FindSite() {
    m_siteUrl.reset();
    if (m_request.log >= 0 && !m_activeSession) m_siteUrl = ReadSiteUrl(m_app.Data().logs, m_request.log);
}

}  // namespace ql
