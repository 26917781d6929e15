// The commands of the content pane.
#include <QClipboard>
#include <QGuiApplication>
#include <QPrinter>
#include <QToolBar>

#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "controls/Printing.h"
#include "core/strings/Views.h"
#include "store/tree/LogFiles.h"
#include "views/content/BlockedSessionPage.h"
#include "views/content/BlockedUrlList.h"
#include "views/content/ContentHeader.h"
#include "views/content/HtmlView.h"
#include "views/content/LinePrinter.h"
#include "views/content/LogView.h"
#include "views/content/TextView.h"

namespace ql {
namespace {

constexpr qsizetype kLongestCopy = 65535;

/// In the order of DigestResult.
constexpr std::array kCheckResults{Str::CheckedLogBusy,    Str::CheckedLogIntact,   Str::CheckedLogModified,
                                   Str::CheckedLogMissing, Str::CheckedLogUnsigned, Str::CheckedLogCorrupted};

/// A message or a page is whole when it is logged; the log of a dialogue goes on.
bool CanGrow(TreeCode code) {
    const SessionType type{code.Protocol()};
    return code.IsActivityLog() || type == SessionType::Ftp || type == SessionType::Telnet ||
           type == SessionType::Other;
}

}  // namespace

void CTextView::AddCommands() {
    const auto addEditCommand = [this](const QString& text, const QString& icon, EditCommand command) {
        return m_commands->Add({.text = text,
                                .icon = icon,
                                .run = [this, command] { Do(command); },
                                .enabled = [this, command] { return CanDo(command); }});
    };
    QList<QAction*> displays{
        AddDisplayCommand(SystemCodePage() == CodePage::Japanese ? "&ASCII/SJIS" : "&ASCII", LogDisplay::Ascii),
        AddDisplayCommand("He&x", LogDisplay::Hex), AddDisplayCommand("&EBCDIC", LogDisplay::Ebcdic)};
    if (SystemCodePage() == CodePage::Japanese) {
        displays << AddDisplayCommand("JIS", LogDisplay::Iso2022) << AddDisplayCommand("EUC", LogDisplay::Euc);
    } else if (SystemCodePage() == CodePage::Korean) {
        displays << AddDisplayCommand("ISO", LogDisplay::Iso2022);
    }
    QAction* wrap = m_commands->Add({.text = QText(Str::WrapLogText),
                                     .icon = "wrap",
                                     .run =
                                         [this] {
                                             m_wrapText = !m_wrapText;
                                             ApplyWrapping();
                                         },
                                     .enabled = [this] { return !IsHexDisplay(m_request.display); },
                                     .checked = [this] { return m_wrapText; }});
    wrap->setIconVisibleInMenu(false);
    QAction* refresh = addEditCommand("&Refresh View", "refresh", EditCommand::Refresh);
    QAction* find = addEditCommand("&Find...", "find", EditCommand::Find);
    QAction* copy = addEditCommand("&Copy", "copy", EditCommand::Copy);
    QAction* selectAll = addEditCommand("&Select All", {}, EditCommand::SelectAll);
    QAction* check = m_commands->Add({.text = "C&heck Log File",
                                      .icon = "shield",
                                      .run = [this] { CheckLogFile(); },
                                      .enabled = [this] { return m_content == Content::Log && m_request.log >= 0; }});

    QAction* print = addEditCommand("&Print...", "print", EditCommand::Print);
    QAction* preview = addEditCommand("Print Pre&view...", {}, EditCommand::PrintPreview);
    QAction* formatted = m_commands->Add({.text = "&Formatted View",
                                          .run = [this] { ShowFormatted(true); },
                                          .enabled = [this] { return CanShowFormatted(); }});
    QAction* unformatted = m_commands->Add({.text = "U&nformatted View",
                                            .run = [this] { ShowFormatted(false); },
                                            .enabled = [this] { return m_content == Content::Child; }});
    const auto html = [this] { return static_cast<CHTMLView*>(Child(PaneKind::Html)); };
    m_loadFromHost = m_commands->Add({.text = "L&oad from Host",
                                      .icon = "refresh",
                                      .run = [html] { html()->LoadFromHost(); },
                                      .enabled =
                                          [this, html] {
                                              return m_content == Content::Child && m_childKind == PaneKind::Html &&
                                                     html()->CanLoadFromHost();
                                          }});

    AddActions(&m_header->Tools(), displays + QList<QAction*>{nullptr, wrap, refresh, find});
    m_menu = displays + QList<QAction*>{nullptr, wrap,    refresh, formatted, nullptr, copy, selectAll,
                                        find,    nullptr, print,   preview,   nullptr, check};
    m_childMenu = {m_loadFromHost, unformatted, nullptr, copy,    selectAll, find,
                   nullptr,        print,       preview, nullptr, check};
}

void CTextView::OpenChildMenu(QPoint globalPosition) {
    if (m_content != Content::Child) return;
    const QList<QAction*> actions = Child(m_childKind)->MenuActions() + QList<QAction*>{nullptr} + m_childMenu;
    m_commands->Popup(globalPosition, actions + QList<QAction*>{nullptr, m_editRule});
}

bool CTextView::CanShowFormatted() const {
    return m_content == Content::Log && m_textOnly && !m_activeSession && Child(m_routing.KindOf(m_request.code));
}

void CTextView::ShowFormatted(bool formatted) {
    m_textOnly = !formatted;
    LogRequest request = m_request;
    ShowItem(std::move(request));
}

bool CTextView::CanPrint() const {
    switch (m_content) {
        case Content::Log:
            return m_log->GetText().LineCount() > 0;
        case Content::Child:
        case Content::BlockedList:
            return true;
        default:
            return false;
    }
}

void CTextView::PrintTo(QPrinter& printer) {
    if (m_content == Content::Child) return Child(m_childKind)->Print(printer);
    if (m_content == Content::BlockedList) {
        return PrintLines(printer, GetLogFont(), m_blockedList->PrintLines(CharactersPerLine(printer, GetLogFont())),
                          1);
    }
    const LogText& text = m_log->GetText();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(text.LineCount()));
    for (size_t line = 0; line < text.LineCount(); ++line) lines << QString::fromStdString(text.Line(line).text);
    PrintLines(printer, GetLogFont(), lines);
}

void CTextView::Print(bool preview) {
    const auto pages = [this](QPrinter& printer) { PrintTo(printer); };
    if (preview) return ShowPrintPreview(this, pages);
    AskAndPrint(this, pages);
}

QAction* CTextView::AddDisplayCommand(const QString& text, LogDisplay display) {
    const auto show = [this, display] {
        if (std::exchange(m_request.display, display) != display) Reload();
    };
    return m_commands->Add({.text = text,
                            .run = show,
                            .enabled = [this] { return m_content == Content::Log; },
                            .checked = [this, display] { return m_request.display == display; }});
}

void CTextView::ApplyWrapping() {
    m_log->SetWrapping(m_wrapText && !IsHexDisplay(m_request.display));
}

Pane* CTextView::ShownPane() const {
    if (m_content == Content::Child) return Child(m_childKind);
    return m_content == Content::Page ? dynamic_cast<Pane*>(m_page) : nullptr;
}

bool CTextView::CanDo(EditCommand command) const {
    if (m_content == Content::Page) return ShownPane() && ShownPane()->CanDo(command);
    if (m_content == Content::Child && command != EditCommand::PrintPreview) return ShownPane()->CanDo(command);
    if (command == EditCommand::Print || command == EditCommand::PrintPreview) return CanPrint();
    if (m_content == Content::BlockedList) {
        return command == EditCommand::SelectAll || (command == EditCommand::Copy && m_blockedList->HasSelection());
    }
    if (command == EditCommand::Refresh) return CanRefresh();
    if (command == EditCommand::Copy) return m_content == Content::BlockedSession || m_log->HasSelection();
    return m_content == Content::Log && command != EditCommand::FindInTree;
}

void CTextView::Do(EditCommand command) {
    if (command == EditCommand::Print || command == EditCommand::PrintPreview) {
        if (m_content != Content::Page) return Print(command == EditCommand::PrintPreview);
    }
    if (Pane* page = ShownPane()) return page->Do(command);
    if (m_content == Content::BlockedList) {
        if (command == EditCommand::SelectAll) m_blockedList->selectAll();
        if (command == EditCommand::Copy) m_blockedList->CopySelection();
        return;
    }
    switch (command) {
        case EditCommand::Copy:
            return Copy();
        case EditCommand::SelectAll:
            m_log->setFocus();
            return m_log->SelectAll();
        case EditCommand::Find:
            return m_findBar->OpenOrFindNext();
        case EditCommand::FindInTree:
            return;
        case EditCommand::Refresh:
            return Refresh();
        case EditCommand::Print:
        case EditCommand::PrintPreview:
            return;
    }
}

bool CTextView::CanRefresh() const {
    if (!IsLoadComplete()) return false;
    return m_activeSession || (m_leafIsOpen && m_request.log >= 0 && CanGrow(m_request.code));
}

void CTextView::Refresh() {
    if (!CanRefresh()) return;
    if (m_activeSession) {
        emit RefreshRequested();
    } else {
        ReadOn();
    }
}

void CTextView::Copy() {
    const QString text =
        m_content == Content::BlockedSession ? m_blocked->PlainText() : m_log->SelectedText(kLongestCopy);
    QGuiApplication::clipboard()->setText(text.left(kLongestCopy));
    if (text.size() > kLongestCopy) ShowInformation(this, QText(Str::CopyCutShort));
}

void CTextView::CheckLogFile() {
    SessionLogFolder& logs = m_app.Data().logs;
    const LogId log = m_request.log;
    const auto found = GetSessionLogPath(logs, log, m_request.code);
    const Path path = found ? found->path : logs.GetPath(log);

    DigestResult result{};
    RunLongWork(this, "Checking the log file...", [&] {
        result = found && found->olderLayout ? CEncryptor::VerifySignature(path) : SessionFile::TestById(logs, log);
    });
    ShowInformation(this, QText(kCheckResults[static_cast<size_t>(result)], path));
}

}  // namespace ql
