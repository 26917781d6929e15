#include "dialogs/options/SmallPages.h"

#include <unistd.h>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"

namespace ql {
namespace {

std::string WithCrLf(const QString& text) {
    QString lines = text;
    lines.replace("\r\n", "\n").replace('\n', "\r\n");
    return lines.toStdString();
}

QLabel* Text(const QString& text) {
    QLabel* label = PlainLabel(text);
    label->setWordWrap(true);
    return label;
}

struct HelperRow {
    const StringEntry& label;
    SessionType slot;
    const char* icon;
};

const HelperRow kHelperRows[] = {
    {Str::FtpClientHelper, SessionType::Ftp, "file"},
    {Str::TelnetHelper, SessionType::Telnet, "terminal"},
    {Str::WwwBrowserHelper, SessionType::Http, "web"},
};
constexpr int kBrowserRow = 2;

}  // namespace

CDfltBlockMsgPage::CDfltBlockMsgPage(CKTAApp& app) : m_message(new QPlainTextEdit) {
    auto* label = BuddyLabel("&Enter a default blocking message.", m_message);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Text("Quenderlane-3 sends a blocking message to the client side of an interrupted connection."));
    column->addWidget(label);
    column->addWidget(m_message, 1);
    m_message->setTabChangesFocus(true);
    m_message->setPlainText(DisplayText(app.GetOptions().defaultBlockMessage.Get()).replace("\r\n", "\n"));
}

void CDfltBlockMsgPage::Store(PageStore& store) {
    const std::string message = WithCrLf(m_message->toPlainText());
    if (message == store.options.defaultBlockMessage.Get()) return;
    store.options.defaultBlockMessage.Set(message);
    store.changes.Raise(ChangeLevel::Restart);
}

CEmailPage::CEmailPage(CKTAApp& app)
    : m_local(new QRadioButton("Use &MAPI")),
      m_smtp(new QRadioButton("Use &SMTP indirect")),
      m_server(new QLineEdit),
      m_address(new QLineEdit) {
    m_local->setToolTip("Hands the mail to this machine's own mail system, /usr/sbin/sendmail");
    auto* group = new QButtonGroup(this);
    group->addButton(m_local);
    group->addButton(m_smtp);
    auto* smtp = new QGroupBox;
    auto* form = new QFormLayout(smtp);
    form->addRow("SM&TP Server:", m_server);
    form->addRow("&Email Address:", m_address);
    m_server->setMaxLength(255);
    m_address->setMaxLength(255);

    auto* column = new QVBoxLayout(this);
    column->addWidget(
        Text("The following settings are used for choosing the delivery transport for the Email "
             "messages (alerts and notifications)."));
    column->addWidget(m_local);
    column->addWidget(m_smtp);
    column->addWidget(smtp);
    column->addStretch();

    const Options& options = app.GetOptions();
    (options.useSmtp ? m_smtp : m_local)->setChecked(true);
    m_server->setText(DisplayLine(options.smtpServer.Get()));
    m_address->setText(DisplayLine(options.emailAddress.Get()));
    UpdateControls();
    connect(m_smtp, &QRadioButton::toggled, this, [this](bool checked) {
        UpdateControls();
        if (checked) {
            m_server->setFocus();
            m_server->selectAll();
        }
    });
}

void CEmailPage::UpdateControls() {
    m_server->parentWidget()->setEnabled(m_smtp->isChecked());
}

std::optional<QString> CEmailPage::Refusal() {
    if (!m_smtp->isChecked() || !m_server->text().trimmed().isEmpty()) return std::nullopt;
    m_server->setFocus();
    m_server->selectAll();
    return QText(Str::EnterSmtpServer);
}

void CEmailPage::Store(PageStore& store) {
    store.options.useSmtp = m_smtp->isChecked();
    store.options.smtpServer.Set(m_server->text().trimmed().toStdString());
    store.options.emailAddress.Set(m_address->text().trimmed().toStdString());
}

namespace {

/// Minutes whose milliseconds still fit a signed 32-bit timer; 0 switches the timer off.
constexpr int kMaxExportMinutes = 35791;

}  // namespace

CExportPage::CExportPage(Options::Export& options, const QString& text)
    : m_options(options), m_folder(new QLineEdit), m_records(new QSpinBox), m_period(new QSpinBox) {
    auto* browse = new QPushButton("&Browse...");
    browse->setAutoDefault(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder);
    folderRow->addWidget(browse);
    m_folder->setObjectName("folder");
    m_records->setObjectName("records");
    m_period->setObjectName("period");
    m_records->setRange(1, INT32_MAX);
    m_period->setRange(0, kMaxExportMinutes);
    m_period->setSpecialValueText("0 (off)");

    auto* form = new QFormLayout;
    form->addRow("&Maximum records per file:", m_records);
    form->addRow("&Update period (min):", m_period);
    form->addRow(BuddyLabel("&Export folder:", m_folder), folderRow);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Text(text));
    column->addLayout(form);
    column->addStretch();

    m_folder->setText(DisplayLine(m_options.folder.Get()));
    m_records->setValue(std::max<int>(m_options.recordCount, 1));
    m_period->setValue(std::clamp<int>(m_options.timeout, 0, kMaxExportMinutes));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, "Select destination Folder:", m_folder->text());
        if (chosen.isEmpty()) return;
        m_folder->setText(chosen);
        m_folder->setFocus();
        m_folder->selectAll();
    });
}

QString CExportPage::Folder() const {
    QString folder = m_folder->text().trimmed();
    if (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

std::optional<QString> CExportPage::Refusal() {
    const QString folder = Folder();
    if (folder.isEmpty() || access(folder.toLocal8Bit().constData(), W_OK | X_OK) == 0) return std::nullopt;
    m_folder->setFocus();
    m_folder->selectAll();
    return QString("The export folder %1 does not exist or cannot be written.").arg(folder);
}

void CExportPage::Store(PageStore& store) {
    const std::string folder = Folder().toStdString();
    // The export's temporary file is named when tracing starts.
    if (folder != m_options.folder.Get()) store.changes.Raise(ChangeLevel::Restart);
    m_options.folder.Set(folder);
    m_options.recordCount = m_records->value();
    m_options.timeout = m_period->value();
}

CTelematePage::CTelematePage(CKTAApp& app)
    : CExportPage(app.GetOptions().telemate,
                  "Please specify the settings for exporting to Telemate.\nThe export folder should be the same that "
                  "is defined in Telemate for processing Quenderlane-3 data.") {}

CWebTrendsPage::CWebTrendsPage(CKTAApp& app)
    : CExportPage(app.GetOptions().webTrends,
                  "Please specify the settings for export to WebTrends.\nThe export folder should be the same that is "
                  "defined in WebTrends for processing Quenderlane-3 data.") {}

std::optional<QString> HelperCommandLineFault(const QString& commandLine) {
    if (commandLine.count('"') % 2 != 0) return "A quotation mark of the command line is not closed.";
    for (const QChar special : QString(";|&<>`")) {
        if (commandLine.contains(special)) {
            return QString(
                       "The command line may not hold \"%1\": the program is started without a shell, each "
                       "blank-separated part as one argument.")
                .arg(special);
        }
    }
    return std::nullopt;
}

CHelpersPage::CHelpersPage(CKTAApp& app)
    : m_list(new QListWidget), m_path(new QLineEdit), m_commandLine(new QLineEdit) {
    auto* browse = new QPushButton("&Browse...");
    auto* token = new QPushButton("&Token");
    auto* tokens = new QMenu(token);
    tokens->addAction("&Server Address", this, [this] { InsertToken(QText(Str::ServerNameToken)); });
    tokens->addAction("&URL", this, [this] { InsertToken(QText(Str::FullUrlToken)); });
    token->setMenu(tokens);
    for (QPushButton* button : {browse, token}) button->setAutoDefault(false);

    auto* listLabel = BuddyLabel("&Helper application for:", m_list);
    auto* pathLabel = BuddyLabel("Helper application &path:", m_path);
    auto* lineLabel = BuddyLabel("&Command line options:", m_commandLine);
    m_path->setMaxLength(512);
    m_commandLine->setMaxLength(512);

    auto* grid = new QGridLayout(this);
    grid->addWidget(listLabel, 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 1, 2);
    grid->addWidget(pathLabel, 2, 0, 1, 2);
    grid->addWidget(m_path, 3, 0);
    grid->addWidget(browse, 3, 1);
    grid->addWidget(lineLabel, 4, 0, 1, 2);
    grid->addWidget(m_commandLine, 5, 0);
    grid->addWidget(token, 5, 1);

    for (const HelperRow& row : kHelperRows) {
        m_list->addItem(new QListWidgetItem(Icon(row.icon), QText(row.label)));
        m_helpers.push_back(app.GetOptions().GetHelper(2 * static_cast<int>(row.slot)).value_or(Helper()));
    }
    connect(m_path, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_helpers[size_t(m_row)].path = text.toStdString(); });
    connect(m_commandLine, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_helpers[size_t(m_row)].commandLine = text.toStdString(); });
    connect(m_list, &QListWidget::currentRowChanged, this, &CHelpersPage::ShowRow);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CHelpersPage::Browse);
    connect(browse, &QPushButton::clicked, this, &CHelpersPage::Browse);
    m_list->setCurrentRow(0);
}

void CHelpersPage::ShowRow(int row) {
    if (row < 0) return;
    m_row = row;
    const QSignalBlocker quiet(m_commandLine);
    m_path->setText(DisplayLine(m_helpers[size_t(row)].path));
    m_commandLine->setText(DisplayLine(m_helpers[size_t(row)].commandLine));
}

void CHelpersPage::Browse() {
    const QString chosen = QFileDialog::getOpenFileName(this, "Browse for Helper Application", m_path->text());
    if (chosen.isEmpty()) return;
    m_path->setText(chosen);
    m_helpers[size_t(m_row)].path = chosen.toStdString();
}

void CHelpersPage::InsertToken(const QString& token) {
    // The URL has its scheme already; only a server name needs one for the browser.
    const bool prefix = m_row == kBrowserRow && token == QText(Str::ServerNameToken);
    m_commandLine->insert(prefix ? "http://" + token : token);
    m_commandLine->setFocus();
}

std::optional<QString> CHelpersPage::Refusal() {
    for (size_t row = 0; row < m_helpers.size(); ++row) {
        if (auto fault = HelperCommandLineFault(QString::fromStdString(m_helpers[row].commandLine))) {
            m_list->setCurrentRow(static_cast<int>(row));
            m_commandLine->setFocus();
            return fault;
        }
    }
    return std::nullopt;
}

void CHelpersPage::Store(PageStore& store) {
    for (size_t row = 0; row < m_helpers.size(); ++row) {
        store.options.SetHelper(static_cast<int>(kHelperRows[row].slot), m_helpers[row]);
    }
}

}  // namespace ql
