#include "views/content/HtmlView.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/KTAApp.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Views.h"
#include "store/log/SessionFile.h"
#include "views/NodeLabels.h"
#include "views/content/MailtoLink.h"

namespace ql {
namespace {

constexpr int kPlaceholderSize = 16;
constexpr int kLargestImageSide = 1024;
constexpr size_t kLargestReply = 64 << 20;
constexpr int kDefaultZoom = 2;

constexpr PageCharset kCharsets[] = {
    {65001, "UTF-8", "Unicode (UTF-8)", 0},
    {28591, "ISO-8859-1", "Western European (ISO)", 1},
    {28592, "ISO-8859-2", "Central European (ISO)", 1},
    {28593, "ISO-8859-3", "Latin 3 (ISO)", 1},
    {28594, "ISO-8859-4", "Baltic (ISO)", 1},
    {28595, "ISO-8859-5", "Cyrillic (ISO)", 1},
    {28596, "ISO-8859-6", "Arabic (ISO)", 1},
    {28597, "ISO-8859-7", "Greek (ISO)", 1},
    {28598, "ISO-8859-8", "Hebrew (ISO)", 1},
    {28599, "ISO-8859-9", "Turkish (ISO)", 1},
    {28605, "ISO-8859-15", "Latin 9 (ISO)", 1},
    {1250, "WINDOWS-1250", "Central European (Windows)", 2},
    {1251, "WINDOWS-1251", "Cyrillic (Windows)", 2},
    {1252, "WINDOWS-1252", "Western European (Windows)", 2},
    {1253, "WINDOWS-1253", "Greek (Windows)", 2},
    {1254, "WINDOWS-1254", "Turkish (Windows)", 2},
    {1255, "WINDOWS-1255", "Hebrew (Windows)", 2},
    {1256, "WINDOWS-1256", "Arabic (Windows)", 2},
    {1257, "WINDOWS-1257", "Baltic (Windows)", 2},
    {1258, "WINDOWS-1258", "Vietnamese (Windows)", 2},
    {20866, "KOI8-R", "Cyrillic (KOI8-R)", 3},
    {21866, "KOI8-U", "Ukrainian (KOI8-U)", 3},
    {932, "SHIFT_JIS", "Japanese (Shift-JIS)", 4},
    {51932, "EUC-JP", "Japanese (EUC)", 4},
    {50220, "ISO-2022-JP", "Japanese (JIS)", 4},
    {949, "CP949", "Korean (Unified Hangul Code)", 5},
    {51949, "EUC-KR", "Korean (EUC)", 5},
    {50225, "ISO-2022-KR", "Korean (ISO)", 5},
    {936, "GBK", "Chinese Simplified (GBK)", 6},
    {54936, "GB18030", "Chinese Simplified (GB18030)", 6},
    {950, "BIG5", "Chinese Traditional (Big5)", 6},
};

const PageCharset* CharsetOfCodePage(int codePage) {
    const auto found = std::ranges::find(kCharsets, codePage, &PageCharset::codePage);
    return found == std::end(kCharsets) ? nullptr : &*found;
}

QImage Placeholder() {
    QImage image(kPlaceholderSize, kPlaceholderSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, kPlaceholderSize - 1, kPlaceholderSize - 1);
    return image;
}

/// What ShowLog learns of a log before it reads the reply.
struct ReplyInfo {
    std::optional<UrlRecord> url;
    bool ownHost = false;
    uint64_t size = 0;  ///< of all the server's messages
};

ReplyInfo ScanReply(SessionFile& log) {
    ReplyInfo info;
    for (bool more = log.FirstRecord(); more; more = log.NextRecord()) {
        const LogRecordType type = log.GetRecordType();
        if (type == LogRecordType::AlertUrlByStation || type == LogRecordType::AlertUrlByHostName) {
            if (!info.url) {
                info.url = log.ReadValue<UrlRecord>();
                info.ownHost = type == LogRecordType::AlertUrlByHostName;
            }
        } else if (type == LogRecordType::ServerMessage) {
            info.size += log.GetRecordLength();
        }
    }
    return info;
}

/// All the server's messages of the log: the head and the content of its reply.
std::optional<std::string> ReadReply(SessionFile& log) {
    std::string reply;
    for (bool more = log.FirstRecord(); more; more = log.NextRecord()) {
        if (log.GetRecordType() != LogRecordType::ServerMessage) continue;
        if (reply.size() + log.GetRecordLength() > kLargestReply) return std::nullopt;
        const std::optional<ByteBuffer> data = log.ReadRecord();
        if (!data) return std::nullopt;
        reply.append(reinterpret_cast<const char*>(data->data()), data->size());
    }
    return reply;
}

/// Whatever is returned here stops the document from opening the named file by itself.
QVariant PageResource(int type, const QUrl&) {
    static const QImage placeholder = Placeholder();
    if (type == QTextDocument::ImageResource) return placeholder;
    if (type == QTextDocument::StyleSheetResource) return QString("/* */");
    return QString(" ");
}

/// A width or height that the page gives an image scales the placeholder, which must stay small.
void BoundImages(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.charFormat().isImageFormat()) continue;
            QTextImageFormat image = piece.charFormat().toImageFormat();
            if (image.width() <= kLargestImageSide && image.height() <= kLargestImageSide) continue;
            image.setWidth(std::min<qreal>(image.width(), kLargestImageSide));
            image.setHeight(std::min<qreal>(image.height(), kLargestImageSide));
            QTextCursor cursor(&document);
            cursor.setPosition(piece.position());
            cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

std::unique_ptr<QTextDocument> TextDocument(const QString& text) {
    auto document = std::make_unique<PageDocument>();
    document->setUndoRedoEnabled(false);
    document->setPlainText(text);
    return document;
}

/// Reaches nothing of the window, so that it can be made on another thread.
std::unique_ptr<QTextDocument> MakePage(const HtmlPage& page, const std::string& charset, const QFont& font) {
    auto document = std::make_unique<PageDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    const std::string text = DecodePage(page, charset);
    document->setHtml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    BoundImages(*document);
    return document;
}

}  // namespace

std::span<const PageCharset> PageCharsets() {
    return kCharsets;
}

PageBrowser::PageBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

QVariant PageBrowser::loadResource(int type, const QUrl& name) {
    return PageResource(type, name);
}

QVariant PageDocument::loadResource(int type, const QUrl& name) {
    return PageResource(type, name);
}

CHTMLView::CHTMLView(CKTAApp& app, FrameServices& frame, const NodeLabels& labels, QWidget* parent)
    : ContentChild(parent),
      m_app(app),
      m_frame(frame),
      m_labels(labels),
      m_urlEdit(new QLineEdit),
      m_title(new QLabel),
      m_browser(new PageBrowser),
      m_search(*m_browser),
      m_findBar(new FindBar("Find in the page", m_search, m_browser)),
      m_fetch(new HostFetch(this)),
      m_builder(new DocumentBuilder(this)) {
    m_urlEdit->setReadOnly(true);
    m_urlEdit->setFrame(false);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_browser->setFrameShape(QFrame::NoFrame);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel("URL:");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    bar->addWidget(label);
    bar->addWidget(m_urlEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_title);
    m_title->setContentsMargins(6, 0, 6, 3);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_findBar);
    setFocusProxy(m_browser);

    m_zoom = std::clamp(app.Settings().GetInt("Window", "IEScaleSize", kDefaultZoom), 0,
                        static_cast<int>(kZoomFactors.size()) - 1);
    m_codePage = app.Settings().GetInt("Window", "IECodePage", 0);
    if (!CharsetOfCodePage(m_codePage)) m_codePage = 0;
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHTMLView::OnLinkClicked);
    connect(m_fetch, &HostFetch::Finished, this, &CHTMLView::OnFetched);
    connect(m_builder, &DocumentBuilder::Built, this, [this](QTextDocument* document) {
        // A language chosen while the page was read is applied now.
        const bool stale = m_loading && m_loadingCharset != ChosenCharset();
        if (m_loading) m_page = std::move(*std::exchange(m_loading, nullptr));
        SetDocument(std::unique_ptr<QTextDocument>(document));
        if (stale) Render();
    });
    connect(m_builder, &DocumentBuilder::Failed, this, [this] {
        ClearContent();
        FallBack();
    });
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
}

CHTMLView::~CHTMLView() {
    m_app.Settings().Write({{"Window", "IEScaleSize", m_zoom}, {"Window", "IECodePage", m_codePage}});
}

bool CHTMLView::ShowLog(SessionFile& log, const ShownLog& shown) {
    ClearContent();
    const ReplyInfo info = ScanReply(log);
    if (info.url) {
        m_pageUrl = m_labels.FormatUrlRecord(*info.url, info.ownHost);
        m_urlRecord.emplace(*info.url, info.ownHost);
    }
    if (info.size >= kBuildInPlace && info.size <= kLargestReply) {
        StartLoading(shown.log);
        return true;
    }
    const std::optional<std::string> reply = info.size <= kLargestReply ? ReadReply(log) : std::nullopt;
    return reply && Show(SplitHttpResponse(*reply));
}

void CHTMLView::StartLoading(LogId log) {
    ShowUrl();
    ShowLoading();
    auto loading = std::make_shared<HtmlPage>();
    m_loading = loading;
    m_loadingCharset = ChosenCharset();
    m_builder->Start([loading, &logs = m_app.Data().logs, log, charset = m_loadingCharset,
                      font = ZoomedFont(this->font(), m_zoom)]() -> std::unique_ptr<QTextDocument> {
        SessionFile file(logs);
        if (file.OpenById(log) != LogOpenResult::Opened) return nullptr;
        const std::optional<std::string> reply = ReadReply(file);
        file.Close();
        if (!reply) return nullptr;
        *loading = SplitHttpResponse(*reply);
        if (loading->fault != PageFault::None) return nullptr;
        return MakePage(*loading, charset, font);
    });
}

void CHTMLView::ShowLoading() {
    m_builder->Replace(*m_browser, TextDocument("Loading the page..."));
    m_title->hide();
}

void CHTMLView::ShowUrl() {
    m_urlEdit->setText(DisplayLine(m_pageUrl));
    m_urlEdit->setCursorPosition(0);
}

std::string CHTMLView::ChosenCharset() const {
    const PageCharset* chosen = CharsetOfCodePage(m_codePage);
    return chosen ? chosen->name : "";
}

bool CHTMLView::Show(HtmlPage page) {
    if (page.fault != PageFault::None) return false;
    m_page = std::move(page);
    ShowUrl();
    Render();
    return true;
}

void CHTMLView::Render() {
    const std::string charset = ChosenCharset();
    if (m_page.markup.size() < kBuildInPlace) {
        // A long page still being made, such as the logged one before Load from Host, must not replace this one.
        m_builder->Cancel();
        return SetDocument(MakePage(m_page, charset, ZoomedFont(font(), m_zoom)));
    }
    ShowLoading();
    m_builder->Start(
        [page = m_page, charset, font = ZoomedFont(this->font(), m_zoom)] { return MakePage(page, charset, font); });
}

void CHTMLView::SetDocument(std::unique_ptr<QTextDocument> document) {
    m_builder->Replace(*m_browser, std::move(document));
    // The zoom may have changed while it was made.
    ApplyZoom();
    m_browser->moveCursor(QTextCursor::Start);
    const QString title = PageTitle();
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_search.RestartSearch();
}

void CHTMLView::ClearContent() {
    m_fetch->Cancel();
    m_builder->Cancel();
    m_loading.reset();
    m_builder->Replace(*m_browser, TextDocument({}));
    m_urlEdit->clear();
    m_title->clear();
    m_title->hide();
    m_findBar->hide();
    m_page = {};
    m_pageUrl.clear();
    m_urlRecord.reset();
    m_fromHost = false;
}

QString CHTMLView::PageTitle() const {
    return DisplayLine(m_browser->documentTitle().toStdString());
}

QString CHTMLView::PageUrl() const {
    return m_urlEdit->text();
}

void CHTMLView::LoadFromHost() {
    if (!CanLoadFromHost()) return;
    m_frame.SetStatusText("Retrieving " + DisplayLine(m_pageUrl) + "...");
    m_fetch->Start(m_pageUrl);
}

void CHTMLView::OnFetched(FetchedDocument document) {
    m_frame.SetStatusText(QText(Str::Ready));
    if (!document.error.empty()) {
        return ShowWarning(this, QText(Str::ErrorRetrieving, m_pageUrl, document.error));
    }
    HtmlPage page = PageOfDocument(document.contentType, std::move(document.body));
    if (page.fault != PageFault::None) {
        return ShowWarning(this, QText(Str::ErrorRetrieving, m_pageUrl, "The document is no page that can be shown."));
    }
    m_pageUrl = document.url;
    m_fromHost = true;
    Show(std::move(page));
}

void CHTMLView::OnLinkClicked(const QUrl& url) {
    // Whether the page was logged or fetched, a mailto link opens on a click, and only then.
    if (OpenMailto(url)) return;
    // A logged page stays as it was logged; a fetched one leads only to other documents on the web.
    const std::string absolute = url.isRelative() && m_fromHost
                                     ? QUrl(QString::fromStdString(m_pageUrl)).resolved(url).toString().toStdString()
                                     : url.toString().toStdString();
    if (!m_fromHost || !HostFetch::IsFetchable(absolute)) return;
    m_pageUrl = absolute;
    LoadFromHost();
}

void CHTMLView::SetZoom(int level) {
    m_zoom = std::clamp(level, 0, static_cast<int>(kZoomFactors.size()) - 1);
    ApplyZoom();
}

void CHTMLView::ApplyZoom() {
    m_browser->document()->setDefaultFont(ZoomedFont(font(), m_zoom));
}

void CHTMLView::SetEncoding(int codePage) {
    if (codePage != 0 && !CharsetOfCodePage(codePage)) return;
    m_codePage = codePage;
    if (!m_page.markup.empty()) Render();
}

void CHTMLView::ViewSource() {
    auto* window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Source of " + PageUrl());
    auto* text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setFont(MonospaceFont());
    text->setPlainText(QString::fromStdString(DecodePage(m_page, "")));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    window->resize(800, 600);
    window->show();
}

QList<QAction*> CHTMLView::MenuActions() {
    if (!m_actions.isEmpty()) return m_actions;
    auto* source = new QAction("View &Source", this);
    connect(source, &QAction::triggered, this, &CHTMLView::ViewSource);
    m_actions << source;

    auto* zoom = new QMenu("&Zoom", this);
    auto* zooms = new QActionGroup(zoom);
    for (size_t level = 0; level < kZoomFactors.size(); ++level) {
        QAction* action = zoom->addAction(QString::number(kZoomFactors[level]) + " %");
        action->setCheckable(true);
        zooms->addAction(action);
        connect(action, &QAction::triggered, this, [this, level] { SetZoom(static_cast<int>(level)); });
        connect(zoom, &QMenu::aboutToShow, action,
                [this, action, level] { action->setChecked(m_zoom == static_cast<int>(level)); });
    }
    m_actions << zoom->menuAction();

    auto* language = new QMenu("&Language", this);
    auto* languages = new QActionGroup(language);
    const auto addCharset = [&](int codePage, const QString& title) {
        QAction* action = language->addAction(title);
        action->setStatusTip(QText(Str::SelectLanguage));
        action->setCheckable(true);
        languages->addAction(action);
        connect(action, &QAction::triggered, this, [this, codePage] { SetEncoding(codePage); });
        connect(language, &QMenu::aboutToShow, action,
                [this, action, codePage] { action->setChecked(m_codePage == codePage); });
    };
    addCharset(0, "As the Page Says");
    int family = -1;
    for (const PageCharset& charset : kCharsets) {
        if (std::exchange(family, charset.family) != charset.family) language->addSeparator();
        addCharset(charset.codePage, charset.title);
    }
    m_actions << language->menuAction();
    return m_actions;
}

void CHTMLView::Print(QPrinter& printer) {
    m_browser->document()->print(&printer);
}

bool CHTMLView::CanDo(EditCommand command) const {
    switch (command) {
        case EditCommand::Copy:
            return m_browser->textCursor().hasSelection() || m_urlEdit->hasSelectedText();
        case EditCommand::SelectAll:
        case EditCommand::Find:
        case EditCommand::Print:
            return !m_page.markup.empty();
        default:
            return false;
    }
}

void CHTMLView::Do(EditCommand command) {
    switch (command) {
        case EditCommand::Copy:
            return m_urlEdit->hasFocus() && m_urlEdit->hasSelectedText() ? m_urlEdit->copy() : m_browser->copy();
        case EditCommand::SelectAll:
            m_browser->setFocus();
            return m_browser->selectAll();
        case EditCommand::Find:
            return m_findBar->OpenOrFindNext();
        default:
            return;
    }
}

}  // namespace ql
