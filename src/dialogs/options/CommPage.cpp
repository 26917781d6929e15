#include "dialogs/options/CommPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/DialogButtons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Blowfish.h"
#include "core/strings/Options.h"

namespace ql {
namespace {

constexpr std::string_view kSection = "Enterprise";
constexpr int kMaxPort = 32000;

QSpinBox* PortBox() {
    auto* box = new QSpinBox;
    box->setRange(1, kMaxPort);
    return box;
}

std::string Bytes(const QString& text) {
    return text.toStdString();
}

}  // namespace

QStringList TelephoneLines() {
    QStringList lines;
    for (const QFileInfo& device : QDir("/dev/serial/by-id").entryInfoList(QDir::System | QDir::Files)) {
        lines << device.absoluteFilePath();
    }
    for (const QFileInfo& device : QDir("/dev").entryInfoList({"ttyACM*", "ttyUSB*"}, QDir::System)) {
        lines << device.absoluteFilePath();
    }
    return lines;
}

bool IsValidCallbackNumber(const QString& number) {
    static const QString kAllowed = "1234567890 ,^+()T-";
    return !number.isEmpty() && std::ranges::all_of(number, [](QChar c) { return kAllowed.contains(c); });
}

CEncryptionKeyDlg::CEncryptionKeyDlg(const LinkKey& current, QWidget* parent)
    : QDialog(parent), m_forms(new QComboBox), m_text(new QLineEdit), m_confirmation(new QLineEdit), m_key(current) {
    setWindowTitle("Define Encryption Key");
    m_forms->addItems({"(up to 8 characters)", "(up to 16 hexadecimal digits)"});
    m_forms->setCurrentIndex(static_cast<int>(m_form));
    for (QLineEdit* field : {m_text, m_confirmation}) {
        field->setEchoMode(QLineEdit::Password);
        field->setMaxLength(16);
        field->setText(QString::fromStdString(FormatEncryptionKey(current, m_form)));
    }
    auto* keyLabel = BuddyLabel("&Enter the encryption key", m_text);
    auto* againLabel = BuddyLabel("&Re-enter the key:", m_confirmation);
    auto* buttons = OkCancel(*this);

    auto* column = new QVBoxLayout(this);
    column->addWidget(keyLabel);
    column->addWidget(m_forms);
    column->addWidget(m_text);
    column->addWidget(againLabel);
    column->addWidget(m_confirmation);
    column->addWidget(PlainLabel("The encryption key will be changed next time you start Quenderlane-3"));
    column->addWidget(buttons);
    connect(m_forms, &QComboBox::currentIndexChanged, this, &CEncryptionKeyDlg::OnFormChanged);
}

void CEncryptionKeyDlg::OnFormChanged(int index) {
    const auto form = static_cast<KeyForm>(index);
    if (form == m_form) return;
    // The typed key is converted between its two written forms, or the switch is refused.
    const std::optional<LinkKey> key = ParseEncryptionKey(Bytes(m_text->text()), m_form);
    const std::optional<LinkKey> again = ParseEncryptionKey(Bytes(m_confirmation->text()), m_form);
    const bool empty = m_text->text().isEmpty() && m_confirmation->text().isEmpty();
    const auto showable = [&](const std::optional<LinkKey>& typed) {
        return typed && (form == KeyForm::Hexadecimal || IsPrintableKey(*typed));
    };
    if (!empty && (!showable(key) || !showable(again))) {
        const QSignalBlocker quiet(m_forms);
        m_forms->setCurrentIndex(static_cast<int>(m_form));
        ShowWarning(this, QText(Str::InvalidEncryptionKey));
        (showable(key) ? m_confirmation : m_text)->setFocus();
        return;
    }
    m_form = form;
    if (empty) return;
    m_text->setText(QString::fromStdString(FormatEncryptionKey(*key, form)));
    m_confirmation->setText(QString::fromStdString(FormatEncryptionKey(*again, form)));
}

std::optional<LinkKey> CEncryptionKeyDlg::ValidateKey() {
    const std::optional<LinkKey> key = ParseEncryptionKey(Bytes(m_text->text()), m_form);
    if (!key) {
        ShowWarning(this, QText(Str::InvalidEncryptionKey));
        m_text->setFocus();
        return std::nullopt;
    }
    const std::optional<LinkKey> again = ParseEncryptionKey(Bytes(m_confirmation->text()), m_form);
    if (!again) {
        ShowWarning(this, QText(Str::InvalidEncryptionKey));
        m_confirmation->setFocus();
        return std::nullopt;
    }
    if (*key != *again) {
        ShowWarning(this, QText(Str::ReenterEncryptionKey));
        m_confirmation->setFocus();
        return std::nullopt;
    }
    return key;
}

void CEncryptionKeyDlg::accept() {
    const std::optional<LinkKey> key = ValidateKey();
    if (!key) return;
    m_key = *key;
    QDialog::accept();
}

CCommPage::CCommPage(CKTAApp& app) : m_app(app), m_clientRuns(app.Console().IsClientRunning()) {
    auto* column = new QVBoxLayout(this);
    if (!m_clientRuns) {
        column->addWidget(PlainLabel(QText(Str::ConsoleClientMissing)));
        column->addStretch();
        return;
    }
    m_encryption = new QCheckBox("Enable &Encryption");
    m_keyButton = new QPushButton("&Key");
    m_keyButton->setAutoDefault(false);
    m_port = PortBox();
    m_desktopPort = PortBox();
    m_port->setObjectName("port");
    m_desktopPort->setObjectName("desktopPort");
    m_telephone = new QCheckBox("Enable &Telephone connection");
    m_line = new QComboBox;
    m_number = new QLineEdit;
    m_number->setMaxLength(64);

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_encryption);
    keyRow->addWidget(m_keyButton);
    keyRow->addStretch();
    auto* tcp = new QGroupBox("TCP/IP");
    auto* tcpForm = new QFormLayout(tcp);
    tcpForm->addRow("Communication &IP port", m_port);
    tcpForm->addRow("&Desktop connection IP port", m_desktopPort);
    auto* phone = new QGroupBox;
    auto* phoneForm = new QFormLayout(phone);
    phoneForm->addRow(m_telephone);
    phoneForm->addRow("Connect &using", m_line);
    phoneForm->addRow("Callback &number", m_number);
    column->addLayout(keyRow);
    column->addWidget(tcp);
    column->addWidget(phone);
    column->addWidget(
        PlainLabel("ATTENTION!  Any changes you make on this page will\ntake effect next time you start Quenderlane"));
    column->addStretch();

    // Every field from the settings, so that a second visit writes nothing old back.
    const CRegProfile& settings = app.Settings();
    m_encryption->setChecked(settings.GetInt(kSection, "Encryption", 1) != 0);
    m_port->setValue(std::clamp(settings.GetInt(kSection, "Port", 7777) & 0xFFFF, 1, kMaxPort));
    m_desktopPort->setValue(std::clamp(settings.GetInt(kSection, "CCPort", 1680) & 0xFFFF, 1, kMaxPort));
    const QStringList lines = TelephoneLines();
    m_line->addItems(lines);
    m_line->setCurrentIndex(m_line->findText(DisplayLine(settings.GetString(kSection, "Phone line"))));
    m_number->setText(DisplayLine(settings.GetString(kSection, "CallbackNumber")));
    m_telephone->setEnabled(!lines.isEmpty());
    m_telephone->setChecked(!lines.isEmpty() && settings.GetInt(kSection, "EnableTlphControl", 0) != 0);
    if (lines.isEmpty()) m_telephone->setToolTip("This machine has no serial device for a telephone line.");

    connect(m_telephone, &QCheckBox::toggled, this, &CCommPage::UpdateControls);
    connect(m_encryption, &QCheckBox::toggled, this, &CCommPage::UpdateControls);
    connect(m_keyButton, &QPushButton::clicked, this, &CCommPage::DefineKey);
    UpdateControls();
}

void CCommPage::UpdateControls() {
    m_line->setEnabled(m_telephone->isChecked());
    m_number->setEnabled(m_telephone->isChecked());
    m_keyButton->setEnabled(m_encryption->isChecked());
}

void CCommPage::DefineKey() {
    const CBlowfish cipher(m_app.Settings());
    CEncryptionKeyDlg dialog(LoadEncryptionKey(m_app.Settings(), cipher), this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_newKey = EncryptionKeySetting(dialog.Key(), dialog.Form(), cipher);
}

std::optional<QString> CCommPage::Refusal() {
    if (!m_clientRuns || !m_telephone->isChecked()) return std::nullopt;
    if (m_line->currentIndex() < 0 || m_line->currentText().isEmpty()) {
        m_line->setFocus();
        return QText(Str::SelectPhoneLine);
    }
    if (!IsValidCallbackNumber(m_number->text())) {
        m_number->setFocus();
        m_number->selectAll();
        return QText(Str::InvalidPhoneNumber);
    }
    return std::nullopt;
}

void CCommPage::Store(PageStore& store) {
    if (!m_clientRuns) return;
    const auto set = [&](const char* name, CRegProfile::Value value) {
        store.settings.push_back({std::string(kSection), name, std::move(value)});
    };
    // Without a telephone line the stored telephone values stay as they are.
    if (m_telephone->isEnabled()) {
        set("Phone line", Bytes(m_line->currentText()));
        set("CallbackNumber", Bytes(m_number->text()));
        set("EnableTlphControl", int64_t{m_telephone->isChecked()});
    }
    set("Encryption", int64_t{m_encryption->isChecked()});
    set("Port", int64_t{m_port->value()});
    set("CCPort", int64_t{m_desktopPort->value()});
    store.options.consolePort = m_port->value();
    if (m_newKey) store.settings.push_back(*m_newKey);
}

}  // namespace ql
