// The web page of an HTTP session, shown from memory by a text browser that loads nothing by itself. Load from Host
// fetches the live document on request; what it names stays unfetched.
#pragma once

#include <QTextBrowser>

#include "core/Records.h"
#include "views/FindBar.h"
#include "views/content/BrowserSearch.h"
#include "views/content/ContentKinds.h"
#include "views/content/DocumentBuilder.h"
#include "views/content/HostFetch.h"
#include "views/content/HtmlPage.h"

class QLabel;
class QLineEdit;

namespace ql {

class CKTAApp;
class FrameServices;
class NodeLabels;
struct FetchedDocument;

/// Every image is a placeholder and every style sheet empty, so that nothing named by the page is ever opened.
class PageBrowser final : public QTextBrowser {
    Q_OBJECT

public:
    explicit PageBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

/// The document of a page: every image is a placeholder and every style sheet empty, wherever it is made.
class PageDocument final : public QTextDocument {
    Q_OBJECT

public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

/// A character set of the Language menu.
struct PageCharset {
    int codePage;
    const char* name;  ///< as iconv knows it
    const char* title;
    int family;  ///< a separator stands between families
};
std::span<const PageCharset> PageCharsets();

class CHTMLView final : public ContentChild {
    Q_OBJECT

public:
    CHTMLView(CKTAApp& app, FrameServices& frame, const NodeLabels& labels, QWidget* parent = nullptr);
    ~CHTMLView() override;

    bool ShowLog(SessionFile& log, const ShownLog& shown) override;
    bool IsBuilding() const override { return m_builder->IsBuilding(); }
    /// Nothing is being made for it, and nothing made waits to be shown or dropped.
    bool IsSettled() const { return m_builder->IsIdle(); }
    void ClearContent() override;
    QList<QAction*> MenuActions() override;
    void Print(QPrinter& printer) override;

    bool CanDo(EditCommand command) const override;
    void Do(EditCommand command) override;

    bool CanLoadFromHost() const { return !m_pageUrl.empty() && HostFetch::IsFetchable(m_pageUrl); }
    void LoadFromHost();
    std::optional<int> ZoomLevel() const override { return m_zoom; }
    void SetZoom(int level) override;
    /// 0 for the page's own.
    void SetEncoding(int codePage);
    void ViewSource();

    PageBrowser& Browser() const { return *m_browser; }
    QString PageTitle() const;
    QString PageUrl() const;
    /// The logged page's URL, and whether its host is a text rather than a server station.
    const std::optional<std::pair<UrlRecord, bool>>& PageUrlRecord() const { return m_urlRecord; }

private:
    bool Show(HtmlPage page);
    /// Reads a long reply and makes its page away from the window.
    void StartLoading(LogId log);
    /// In place of the page shown before, while the next one is made away from the window.
    void ShowLoading();
    void ShowUrl();
    /// Of the Language menu; empty for the page's own.
    std::string ChosenCharset() const;
    void Render();
    /// Takes the place of the document shown before, and shows it from the top.
    void SetDocument(std::unique_ptr<QTextDocument> document);
    void OnFetched(FetchedDocument document);
    void OnLinkClicked(const QUrl& url);
    void ApplyZoom();

    CKTAApp& m_app;
    FrameServices& m_frame;
    const NodeLabels& m_labels;
    QLineEdit* const m_urlEdit;
    QLabel* const m_title;
    PageBrowser* const m_browser;
    BrowserSearch m_search;
    FindBar* const m_findBar;
    HostFetch* const m_fetch;
    DocumentBuilder* const m_builder;
    QList<QAction*> m_actions;

    HtmlPage m_page;
    /// The page being read away from the window; none once it is shown or its reading was cancelled.
    std::shared_ptr<HtmlPage> m_loading;
    std::string m_loadingCharset;
    std::string m_pageUrl;
    std::optional<std::pair<UrlRecord, bool>> m_urlRecord;
    bool m_fromHost = false;
    int m_zoom = 2;
    int m_codePage = 0;
};

}  // namespace ql
