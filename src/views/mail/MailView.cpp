#include "views/mail/MailView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "controls/CommandSet.h"
#include "controls/Icons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "core/strings/MailView.h"
#include "mail/AttachmentDecoder.h"
#include "mail/EncodedWords.h"
#include "mail/MimeParts.h"
#include "store/log/SessionFile.h"
#include "views/content/ContentKinds.h"
#include "views/content/DocumentBuilder.h"
#include "views/content/LogView.h"
#include "views/content/MailtoLink.h"
#include "views/log/LogFormatter.h"
#include "views/mail/MailBrowser.h"

namespace ql {
namespace {

/// A message beyond it is not read into memory; the text view shows its log.
constexpr uint32_t kLargestMessage = 256U << 20;
constexpr int kHeaderRows = 4;
constexpr int kAttachmentRole = Qt::UserRole;

QString HeaderText(std::string_view text, CodePage page) {
    return DisplayLine(ToDisplayUtf8(DecodeEncodedWords(text, page), page));
}

/// Each character of UTF-8 text but white space becomes one asterisk.
std::string Masked(std::string_view text) {
    std::string masked;
    masked.reserve(text.size());
    for (const char byte : text) {
        const bool continuesACharacter = (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
        if (continuesACharacter) continue;
        masked += std::string_view("\t\n\v\f\r ").find(byte) == std::string_view::npos ? '*' : byte;
    }
    return masked;
}

QIcon AttachmentIcon(const MailAttachment& attachment) {
    if (attachment.isMessage) return Icon("mail");
    // By the name alone: nothing is written to find the icon.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(attachment.name), QMimeDatabase::MatchExtension);
    const QIcon stock = Icon(attachment.part->type == MailType::Text ? "text" : "file");
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), stock));
}

/// The lines of a plain body, with the notice in red ahead of them. Only the lines in sight are ever laid out, so
/// that a long body opens at once.
LogLines MakeBody(const std::string& plain, const QString& notice, bool hidden) {
    const std::string text = hidden ? Masked(ToDisplayUtf8(plain)) : ToDisplayUtf8(plain);
    LogFormatter lines(LogDisplay::Ascii);
    lines.AppendText(notice.toStdString(), LineStyle::Notice);
    lines.AppendText(text, LineStyle::Plain);
    return lines.Take();
}

/// How a body is shown: as a page, or as text after the notice.
struct BodyForm {
    bool isPage;
    QString notice;
};

BodyForm FormOf(const WalkedMessage& walked, bool truncated) {
    QString notice = truncated ? QText(Str::MessageTruncated) : QString();
    const bool isHtml = walked.isHtml && walked.hasText;
    if (isHtml && IsShowablePage(walked.html)) return {true, notice};
    if (isHtml) notice += QText(Str::PageShownAsText) + "\n\n";
    return {false, notice};
}

/// The page of an HTML body, with the notice in red above it.
QString PageMarkup(const std::string& html, const QString& notice) {
    QString page = QString::fromStdString(html);
    if (!notice.isEmpty()) {
        page.prepend("<p style=\"color:" + QColor(kNoticeColor).name() + "\">" + notice.toHtmlEscaped() + "</p>");
    }
    return page;
}

/// Reads and parses the message of the record; null when it cannot be read, or when it is text without a single
/// header field, which is no message that a reader would know: the log view shows it.
std::shared_ptr<MailMessage> ReadMessage(SessionFile& file, uint64_t recordOffset, MailFraming framing) {
    if (!file.SeekRecord(recordOffset)) return nullptr;
    auto bytes = file.ReadRecord();
    if (!bytes) return nullptr;
    auto message = std::make_shared<MailMessage>(ParseMailMessage(std::string(AsText(*bytes)), framing));
    bytes.reset();
    const MailEnvelope& envelope = message->envelope;
    if (envelope.date.empty() && envelope.from.empty() && envelope.to.empty() && envelope.subject.empty() &&
        envelope.newsgroups.empty() && envelope.messageId.empty() && envelope.otherFields.empty() &&
        message->body.parts.empty()) {
        return nullptr;
    }
    return message;
}

}  // namespace

/// What the builder's thread made of a long message.
struct CMailView::Loaded {
    size_t nestingOffset = 0;
    bool nested = false;                   ///< an attached message, shown in place of the one that holds it
    std::shared_ptr<MailMessage> message;  ///< null when there is none to show
    WalkedMessage walked;
    std::optional<BodyForm> form;         ///< as the body was made
    std::optional<LogLines> plainBody;    ///< of a body shown as text
    std::unique_ptr<QTextDocument> page;  ///< of a body shown as a page
};

CMailHeaderWnd::CMailHeaderWnd(bool news, QWidget* parent)
    : QWidget(parent), m_news(news), m_rows(new QTableWidget(0, 2, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rows);
    m_rows->horizontalHeader()->hide();
    m_rows->verticalHeader()->hide();
    m_rows->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_rows->horizontalHeader()->setStretchLastSection(true);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setShowGrid(false);
    m_rows->setFocusPolicy(Qt::NoFocus);
    const int rowHeight = fontMetrics().height() + 4;
    m_rows->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_rows->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_rows->setFixedHeight(kHeaderRows * rowHeight + 2 * m_rows->frameWidth());
}

void CMailHeaderWnd::Clear() {
    m_rows->setRowCount(0);
}

void CMailHeaderWnd::AddRow(const QString& label, const std::string& value) {
    const int row = m_rows->rowCount();
    m_rows->insertRow(row);
    auto* name = new QTableWidgetItem(label);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rows->setItem(row, 0, name);
    m_rows->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(value)));
}

void CMailHeaderWnd::Fill(const MailEnvelope& envelope, CodePage page) {
    Clear();
    const auto shown = [page](std::string_view text) { return HeaderText(text, page).toStdString(); };
    AddRow(QText(Str::DateLabel), DisplayLine(envelope.date).toStdString());
    AddRow(QText(Str::SubjectLabel), shown(envelope.subject));
    AddRow(QText(Str::FromLabel), envelope.from.empty() ? "" : shown(FormatAddress(envelope.from.front())));
    if (m_news) {
        bool any = false;
        for (const std::string_view group : Split(envelope.newsgroups, ",")) {
            AddRow(any ? QString() : QText(Str::NewsgroupsLabel), DisplayLine(group).toStdString());
            any = true;
        }
        if (!any) AddRow(QText(Str::NewsgroupsLabel), "");
        return;
    }
    for (size_t index = 0; index < std::max<size_t>(envelope.to.size(), 1); ++index) {
        AddRow(index == 0 ? QText(Str::ToLabel) : QString(),
               index < envelope.to.size() ? shown(FormatAddress(envelope.to[index])) : "");
    }
    for (size_t index = 0; index < envelope.cc.size(); ++index) {
        AddRow(index == 0 ? QText(Str::CcLabel) : QString(), shown(FormatAddress(envelope.cc[index])));
    }
}

QStringList CMailHeaderWnd::Rows() const {
    QStringList rows;
    QString label;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (!m_rows->item(row, 0)->text().isEmpty()) label = m_rows->item(row, 0)->text();
        rows.append(label + m_rows->item(row, 1)->text());
    }
    return rows;
}

CAttachmentDecoder& MailAttachmentDecoder() {
    static CAttachmentDecoder decoder(std::filesystem::temp_directory_path());
    return decoder;
}

CMailView::CMailView(SessionLogFolder& logs, bool news, QWidget* parent)
    : QWidget(parent),
      m_logs(logs),
      m_news(news),
      m_header(new CMailHeaderWnd(news, this)),
      m_body(new QStackedWidget(this)),
      m_text(new LogView(this)),
      m_browser(new MailBrowser(this)),
      m_pageSearch(*m_browser),
      m_findBar(new FindBar("Find in the message", *this, this)),
      m_attachments(new QListWidget(this)),
      m_builder(new DocumentBuilder(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_findBar);
    layout->addWidget(m_attachments);

    m_text->setFont(MonospaceFont());
    m_text->SetWrapping(true);
    m_text->setAccessibleName("Message body");
    m_browser->setContextMenuPolicy(Qt::CustomContextMenu);
    m_browser->SetImageSource([this](const QString& id) { return CidImage(id); });
    m_body->addWidget(m_text);
    m_body->addWidget(m_browser);
    setFocusProxy(m_text);

    m_attachments->setViewMode(QListView::ListMode);
    m_attachments->setFlow(QListView::LeftToRight);
    m_attachments->setWrapping(true);
    m_attachments->setResizeMode(QListView::Adjust);
    m_attachments->setSelectionMode(QAbstractItemView::SingleSelection);
    m_attachments->setContextMenuPolicy(Qt::CustomContextMenu);
    m_attachments->setFixedHeight(2 * (fontMetrics().height() + 8) + 4);
    m_attachments->hide();

    connect(m_text, &LogView::MenuRequested, this, &CMailView::ShowBodyMenu);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [](const QUrl& link) { OpenMailto(link); });
    connect(m_browser, &QWidget::customContextMenuRequested, this,
            [this](QPoint point) { ShowBodyMenu(m_browser->mapToGlobal(point)); });
    connect(m_attachments, &QWidget::customContextMenuRequested, this,
            [this](QPoint point) { ShowAttachmentMenu(m_attachments->viewport()->mapToGlobal(point)); });
    connect(m_builder, &DocumentBuilder::Built, this, &CMailView::OnBuilt);
    connect(m_builder, &DocumentBuilder::Failed, this, [this] {
        Clear(false);
        emit LoadFailed();
    });
    connect(m_attachments, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenAttachment(m_attachments->row(item)); });
}

CMailView::~CMailView() = default;

void CMailView::Clear(bool keepFlags) {
    m_builder->Cancel();
    m_loading.reset();
    m_header->Clear();
    m_text->Clear();
    SetPage(std::make_unique<MailPageDocument>());
    m_attachments->clear();
    m_attachments->hide();
    m_findBar->hide();
    m_listed.clear();
    m_cids.clear();
    m_images.clear();
    m_html.clear();
    m_isHtml = false;
    m_body->setCurrentWidget(m_text);
    if (!keepFlags) m_truncated = m_hidden = false;
}

bool CMailView::ShowFromSessionFile(LogId log, CodePage page, MailFraming framing) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    Clear(false);
    m_original.reset();
    m_message.reset();
    m_nestedShown = false;
    m_page = page;
    m_source = {.log = log, .framing = framing};

    SessionFile file(m_logs);
    if (file.OpenById(log) != LogOpenResult::Opened) return false;
    std::optional<uint32_t> length;
    for (bool more = file.FirstRecord(); more; more = file.NextRecord()) {
        const LogRecordType type = file.GetRecordType();
        if (type == LogRecordType::ClientMessage || type == LogRecordType::ServerMessage) {
            if (file.GetRecordLength() > kLargestMessage) return false;
            length = file.GetRecordLength();
            m_source.recordOffset = file.GetRecordOffset();
        } else if (type == LogRecordType::AlertTruncated) {
            const auto truncated = file.ReadValue<uint32_t>();
            if (!truncated) break;
            m_truncated = *truncated != 0;
        }
    }
    m_hidden = (file.GetHeader().flags & LogFlag::kHiddenContent) != 0;
    if (!length) return false;
    if (*length >= kBuildInPlace) {
        file.Close();
        StartLoading(
            [&logs = m_logs, source = m_source]() -> std::shared_ptr<MailMessage> {
                SessionFile log(logs);
                if (log.OpenById(source.log) != LogOpenResult::Opened) return nullptr;
                return ReadMessage(log, source.recordOffset, source.framing);
            },
            0, false);
        return true;
    }
    std::shared_ptr<MailMessage> message = ReadMessage(file, m_source.recordOffset, framing);
    file.Close();
    return message && Show(std::move(message), 0);
}

void CMailView::StartLoading(std::function<std::shared_ptr<MailMessage>()> read, size_t nestingOffset, bool nested) {
    m_text->Clear("Loading the message...");
    auto loaded = std::make_shared<Loaded>();
    loaded->nestingOffset = nestingOffset;
    loaded->nested = nested;
    m_loading = loaded;
    m_builder->Start([loaded, read = std::move(read), page = m_page, hidden = m_hidden, truncated = m_truncated,
                      font = ZoomedFont(this->font(), m_zoom)]() -> std::unique_ptr<QTextDocument> {
        loaded->message = read();
        if (!loaded->message) return std::make_unique<QTextDocument>();
        loaded->walked = WalkMessage(loaded->message->body, page);
        WalkedMessage& walked = loaded->walked;
        if (hidden) walked.isHtml = false;
        const BodyForm& form = loaded->form.emplace(FormOf(walked, truncated));
        if (form.isPage) return MakeMailPage(PageMarkup(walked.html, form.notice), font);
        loaded->plainBody = MakeBody(walked.plain, form.notice, hidden);
        // The lines wait in `loaded`.
        return std::make_unique<QTextDocument>();
    });
}

void CMailView::OnBuilt(QTextDocument* built) {
    std::unique_ptr<QTextDocument> document(built);
    const std::shared_ptr<Loaded> loaded = std::exchange(m_loading, nullptr);
    if (!loaded) return;
    if (!loaded->message) {
        Clear(false);
        emit LoadFailed();
        return;
    }
    // For a body shown as text the document only tells that the loading is done.
    if (!loaded->plainBody) loaded->page = std::move(document);
    Show(std::move(loaded->message), loaded->nestingOffset, loaded.get());
    m_nestedShown = loaded->nested;
}

bool CMailView::Show(std::shared_ptr<MailMessage> message, size_t nestingOffset, Loaded* loaded) {
    m_message = std::move(message);
    m_nestingOffset = nestingOffset;
    m_header->Fill(m_message->envelope, m_page);
    WalkedMessage walked = loaded ? std::move(loaded->walked) : WalkMessage(m_message->body, m_page);
    if (m_hidden) walked.isHtml = false;
    for (CidPart& cid : walked.cidParts) {
        // Only the first part of an id can be drawn; another of the same id is a file of its own.
        const QString id = QString::fromStdString(cid.id).toLower();
        if (!m_cids.emplace(id, cid.attachment).second) walked.attachments.push_back(cid.attachment);
    }
    ShowBody(walked, loaded);
    ResolveCidParts(walked);
    ListAttachments(walked.attachments);
    emit MessageShown();
    return true;
}

void CMailView::ShowBody(const WalkedMessage& walked, Loaded* loaded) {
    // A page is looked over only once: the form of a message loaded away from the window came with it.
    const BodyForm form = loaded && loaded->form ? *loaded->form : FormOf(walked, m_truncated);
    m_isHtml = form.isPage;
    m_html = walked.html;
    m_text->Clear();
    if (m_isHtml) {
        SetPage(loaded && loaded->page
                    ? std::move(loaded->page)
                    : MakeMailPage(PageMarkup(walked.html, form.notice), ZoomedFont(font(), m_zoom)));
        m_body->setCurrentWidget(m_browser);
        setFocusProxy(m_browser);
        return;
    }
    m_body->setCurrentWidget(m_text);
    setFocusProxy(m_text);
    m_text->Add(loaded && loaded->plainBody ? std::move(*loaded->plainBody)
                                            : MakeBody(walked.plain, form.notice, m_hidden));
}

void CMailView::SetPage(std::unique_ptr<QTextDocument> document) {
    m_builder->Replace(*m_browser, std::move(document));
}

void CMailView::ResolveCidParts(WalkedMessage& walked) {
    const QStringList drawn = m_isHtml ? m_browser->DrawnContentIds() : QStringList();
    for (const auto& [id, attachment] : m_cids) {
        const bool isDrawn = std::ranges::any_of(drawn, [&](const QString& name) { return name.toLower() == id; });
        if (!isDrawn) walked.attachments.push_back(attachment);
    }
}

std::optional<QByteArray> CMailView::CidImage(const QString& id) {
    const QString key = id.toLower();
    if (const auto cached = m_images.find(key); cached != m_images.end()) return cached->second;
    const auto found = m_cids.find(key);
    if (found == m_cids.end()) return std::nullopt;
    const auto bytes = DecodePart(*found->second.part);
    if (!bytes) return std::nullopt;
    return m_images[key] = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

void CMailView::ListAttachments(const std::vector<MailAttachment>& attachments) {
    m_listed = attachments;
    for (const MailAttachment& attachment : m_listed) {
        auto* item = new QListWidgetItem(AttachmentIcon(attachment), DisplayLine(attachment.name), m_attachments);
        item->setToolTip(PlainToolTip(DisplayLine(attachment.name)));
    }
    m_attachments->setVisible(!m_listed.empty());
}

SessionFilePart CMailView::PartOf(const MailAttachment& attachment) const {
    const std::string& text = *m_message->text;
    const auto inText = static_cast<uint64_t>(attachment.part->content.data() - text.data());
    return {.log = m_source.log,
            .recordOffset = m_source.recordOffset,
            .partOffset = m_nestingOffset + m_message->textOffset + inText,
            .size = attachment.part->content.size()};
}

void CMailView::OpenAttachment(int row) {
    if (row < 0 || static_cast<size_t>(row) >= m_listed.size()) return;
    const MailAttachment attachment = m_listed[static_cast<size_t>(row)];
    if (attachment.isMessage) {
        const SessionFilePart part = PartOf(attachment);
        if (!m_original) m_original = m_message;
        std::string text(attachment.part->content);
        const bool keepFlags = true;
        Clear(keepFlags);
        if (text.size() >= kBuildInPlace) {
            return StartLoading(
                [text = std::move(text)]() mutable {
                    return std::make_shared<MailMessage>(ParseMailMessage(std::move(text), MailFraming::None));
                },
                part.partOffset, true);
        }
        m_nestedShown =
            Show(std::make_shared<MailMessage>(ParseMailMessage(std::move(text), MailFraming::None)), part.partOffset);
        return;
    }
    if (m_hidden) return;
    const OpenChoices choices{
        .confirmLaunch = [this](const Path&) { return Confirm(this, QText(Str::LaunchExecutable)); },
        .chooseProgram = [this](const Path&) -> std::optional<Path> {
            const QString program = QFileDialog::getOpenFileName(this, QText(Str::OpenWithTitle), "/usr/bin");
            if (program.isEmpty()) return std::nullopt;
            return Path(program.toStdString());
        }};
    const DecodeResult result = MailAttachmentDecoder().OpenFromSessionFile(
        attachment.name, attachment.part->encoding, attachment.part->subtype, m_logs, PartOf(attachment), choices);
    if (result != DecodeResult::Success) ShowInformation(this, QText(Str::AttachmentError));
}

bool CMailView::SaveAttachment(int row, const QString& path) {
    if (row < 0 || static_cast<size_t>(row) >= m_listed.size()) return false;
    const MailAttachment& attachment = m_listed[static_cast<size_t>(row)];
    if (attachment.isMessage || m_hidden) return false;
    QString target = path;
    if (target.isEmpty()) {
        target = QFileDialog::getSaveFileName(this, {}, QString::fromStdString(MakeSafeFileName(attachment.name)),
                                              "All files (*)");
    }
    if (target.isEmpty()) return false;
    const DecodeResult result = MailAttachmentDecoder().SaveFromSessionFile(
        Path(target.toStdString()), attachment.part->encoding, attachment.part->subtype, m_logs, PartOf(attachment));
    if (result == DecodeResult::Success) return true;
    ShowInformation(this, QText(Str::AttachmentError));
    return false;
}

void CMailView::ShowOriginalMessage() {
    if (!m_original) return;
    std::shared_ptr<MailMessage> original = std::exchange(m_original, nullptr);
    Clear(true);
    Show(std::move(original), 0);
    m_nestedShown = false;
}

bool CMailView::IsShowingHtml() const {
    return m_isHtml;
}

void CMailView::SetZoom(int level) {
    m_zoom = std::clamp(level, 0, static_cast<int>(kZoomFactors.size()) - 1);
    m_browser->document()->setDefaultFont(ZoomedFont(font(), m_zoom));
}

bool CMailView::IsBuilding() const {
    return m_builder->IsBuilding();
}

bool CMailView::IsSettled() const {
    return m_builder->IsIdle();
}

QString CMailView::BodyText() const {
    return m_isHtml ? m_browser->toPlainText() : m_text->PlainText();
}

QStringList CMailView::AttachmentNames() const {
    QStringList names;
    for (int row = 0; row < m_attachments->count(); ++row) names.append(m_attachments->item(row)->text());
    return names;
}

bool CMailView::HasSelection() const {
    return m_isHtml ? m_browser->textCursor().hasSelection() : m_text->HasSelection();
}

void CMailView::CopySelection() const {
    if (m_isHtml) return m_browser->copy();
    QGuiApplication::clipboard()->setText(m_text->SelectedText(std::numeric_limits<qsizetype>::max()));
}

void CMailView::SelectAll() {
    QWidget* body = m_isHtml ? static_cast<QWidget*>(m_browser) : m_text;
    body->setFocus();
    m_isHtml ? m_browser->selectAll() : m_text->SelectAll();
}

void CMailView::Find() {
    m_findBar->OpenOrFindNext();
}

void CMailView::RestartSearch() {
    m_text->RestartSearch();
    m_pageSearch.RestartSearch();
}

SearchStep CMailView::SearchOn(const Keyword& keyword) {
    return m_isHtml ? m_pageSearch.SearchOn(keyword) : m_text->SearchOn(keyword);
}

void CMailView::SetTextFont(const QFont& font) {
    m_text->setFont(font);
}

void CMailView::ShowBodyMenu(QPoint global) {
    QMenu menu(this);
    const QList<QAction*> more = m_moreMenu ? m_moreMenu() : QList<QAction*>{};
    if (more.isEmpty()) {
        QAction* copy = menu.addAction(Icon("copy"), WithoutMnemonic(tr("&Copy")), QKeySequence::Copy);
        copy->setEnabled(HasSelection());
        connect(copy, &QAction::triggered, this, [this] { CopySelection(); });
    }
    QAction* original = menu.addAction(QText(Str::ShowOriginalMessage));
    original->setEnabled(m_nestedShown);
    connect(original, &QAction::triggered, this, &CMailView::ShowOriginalMessage);
    if (m_isHtml) {
        menu.addSeparator();
        connect(menu.addAction(QText(Str::ViewHtmlSource)), &QAction::triggered, this, &CMailView::ViewSource);
    }
    if (!more.isEmpty()) {
        menu.addSeparator();
        AddActions(&menu, more);
    }
    menu.exec(global);
}

void CMailView::ShowAttachmentMenu(QPoint global) {
    const int row = m_attachments->currentRow();
    if (row < 0) return;
    const bool isMessage = m_listed[static_cast<size_t>(row)].isMessage;
    QMenu menu(this);
    QAction* open = menu.addAction(QText(Str::OpenAttachment));
    open->setEnabled(isMessage || !m_hidden);
    connect(open, &QAction::triggered, this, [this, row] { OpenAttachment(row); });
    QAction* save = menu.addAction(Icon("save"), QText(Str::SaveAttachment));
    save->setEnabled(!isMessage && !m_hidden);
    connect(save, &QAction::triggered, this, [this, row] { SaveAttachment(row); });
    menu.exec(global);
}

void CMailView::ViewSource() {
    auto* source = new QPlainTextEdit;
    source->setAttribute(Qt::WA_DeleteOnClose);
    source->setReadOnly(true);
    source->setFont(MonospaceFont());
    source->setPlainText(DisplayText(m_html));
    source->setWindowTitle(WithoutMnemonic(QText(Str::ViewHtmlSource)));
    source->resize(700, 500);
    source->show();
}

}  // namespace ql
