// Shows one mail or news message as a reader sees it: the header, the body as text or as a page, and the
// attachments, which open and save.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/Ids.h"
#include "core/text/CodePage.h"
#include "views/content/BrowserSearch.h"
#include "views/log/LogText.h"
#include "views/mail/MessageWalk.h"

class QListWidget;
class QTextDocument;
class QListWidgetItem;
class QStackedWidget;
class QTableWidget;

namespace ql {

class CAttachmentDecoder;
class DocumentBuilder;
class LogView;
class MailBrowser;
class SessionLogFolder;

/// The pane of Date, Subject, From and To and CC, or Newsgroups; four rows high, scrolling beyond.
class CMailHeaderWnd final : public QWidget {
    Q_OBJECT

public:
    CMailHeaderWnd(bool news, QWidget* parent = nullptr);

    void Clear();
    void Fill(const MailEnvelope& envelope, CodePage page);
    /// The rows as they are printed: "Date: ..." and so on.
    QStringList Rows() const;

private:
    void AddRow(const QString& label, const std::string& value);

    bool m_news;
    QTableWidget* m_rows;
};

/// The program's one decoder of attachments.
CAttachmentDecoder& MailAttachmentDecoder();

class CMailView : public QWidget, private Searchable {
    Q_OBJECT

public:
    CMailView(SessionLogFolder& logs, bool news, QWidget* parent = nullptr);
    ~CMailView() override;

    /// Shows the message of a session log; false when it has none or it cannot be read.
    bool ShowFromSessionFile(LogId log, CodePage page, MailFraming framing);
    /// Lets go of the message shown.
    void ClearContent() { Clear(false); }
    bool NestedMessageShown() const { return m_nestedShown; }
    void ShowOriginalMessage();

    bool IsShowingHtml() const;
    int Zoom() const { return m_zoom; }
    /// Of the body in HTML: 0 to 4, as kZoomFactors.
    void SetZoom(int level);
    /// What the body shows, as plain text.
    QString BodyText() const;
    /// While a long body is being made.
    bool IsBuilding() const;
    /// Nothing is being made for it, and nothing made waits to be shown or dropped.
    bool IsSettled() const;
    QStringList AttachmentNames() const;
    QStringList HeaderRows() const { return m_header->Rows(); }

    /// Shown after the body's own commands in its context menu.
    void SetMoreMenu(std::function<QList<QAction*>()> actions) { m_moreMenu = std::move(actions); }
    bool HasSelection() const;
    void CopySelection() const;
    void SelectAll();
    /// Opens the find bar below the body, or finds the next.
    void Find();
    /// Of the body as text.
    void SetTextFont(const QFont& font);

    void OpenAttachment(int row);
    /// To a path of the user's choosing; asks for it when none is given.
    bool SaveAttachment(int row, const QString& path = {});

signals:
    void MessageShown();
    /// A message loaded away from the window turned out to be none that the view can show, or could not be made.
    void LoadFailed();

private:
    struct Source {
        LogId log = kNoLog;
        uint64_t recordOffset = 0;
        MailFraming framing = MailFraming::Protocol;
    };
    struct Loaded;

    void Clear(bool keepFlags);
    /// Reads, parses and walks a long message on the builder's thread, and makes its body.
    void StartLoading(std::function<std::shared_ptr<MailMessage>()> read, size_t nestingOffset, bool nested);
    void OnBuilt(QTextDocument* document);
    /// With the walk and the plain body made already for a message loaded away from the window.
    bool Show(std::shared_ptr<MailMessage> message, size_t nestingOffset, Loaded* loaded = nullptr);
    /// With the lines or the page made already for a message loaded away from the window.
    void ShowBody(const WalkedMessage& walked, Loaded* loaded);
    /// Takes the place of the page shown before.
    void SetPage(std::unique_ptr<QTextDocument> document);
    void ResolveCidParts(WalkedMessage& walked);
    void ListAttachments(const std::vector<MailAttachment>& attachments);
    std::optional<QByteArray> CidImage(const QString& id);
    struct SessionFilePart PartOf(const MailAttachment& attachment) const;
    void ShowBodyMenu(QPoint global);
    void ShowAttachmentMenu(QPoint global);
    void ViewSource();
    void RestartSearch() override;
    SearchStep SearchOn(const Keyword& keyword) override;

    SessionLogFolder& m_logs;
    bool m_news;
    CMailHeaderWnd* m_header;
    QStackedWidget* m_body;
    LogView* m_text;
    MailBrowser* m_browser;
    BrowserSearch m_pageSearch;
    FindBar* m_findBar;
    QListWidget* m_attachments;
    /// Reads and parses a long message, and makes the lines of its body.
    DocumentBuilder* m_builder;

    Source m_source;
    CodePage m_page = SystemCodePage();
    std::shared_ptr<MailMessage> m_message;  ///< the one shown; the outer one waits in m_original
    std::shared_ptr<MailMessage> m_original;
    /// The message being loaded; none once it is shown or its loading was cancelled.
    std::shared_ptr<Loaded> m_loading;
    size_t m_nestingOffset = 0;  ///< of the shown message in the record
    std::vector<MailAttachment> m_listed;
    std::map<QString, MailAttachment> m_cids;
    std::map<QString, QByteArray> m_images;
    std::string m_html;
    bool m_isHtml = false;
    int m_zoom = 2;
    bool m_truncated = false;
    bool m_hidden = false;
    bool m_nestedShown = false;
    std::function<QList<QAction*>()> m_moreMenu;
};

}  // namespace ql
