// The Communications page: how the console client links this station to the console, and the link's key.
#pragma once

#include <QDialog>

#include "core/LinkKey.h"
#include "dialogs/options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ql {

/// Asks for a new link key twice, in characters or in hexadecimal digits.
class CEncryptionKeyDlg final : public QDialog {
public:
    CEncryptionKeyDlg(const LinkKey& current, QWidget* parent);

    LinkKey Key() const { return m_key; }
    KeyForm Form() const { return m_form; }

private:
    void accept() override;
    void OnFormChanged(int index);
    /// The key of both fields, or nothing after saying why.
    std::optional<LinkKey> ValidateKey();

    QComboBox* const m_forms;
    QLineEdit* const m_text;
    QLineEdit* const m_confirmation;
    KeyForm m_form = KeyForm::Hexadecimal;
    LinkKey m_key{};
};

class CCommPage final : public OptionsPage {
public:
    explicit CCommPage(CKTAApp& app);
    std::optional<QString> Refusal() override;
    void Store(PageStore& store) override;

private:
    void UpdateControls();
    void DefineKey();

    CKTAApp& m_app;
    const bool m_clientRuns;
    QCheckBox* m_encryption = nullptr;
    QPushButton* m_keyButton = nullptr;
    QSpinBox* m_port = nullptr;
    QSpinBox* m_desktopPort = nullptr;
    QCheckBox* m_telephone = nullptr;
    QComboBox* m_line = nullptr;
    QLineEdit* m_number = nullptr;
    /// A key defined in this run of the sheet, stored with the page.
    std::optional<CRegProfile::Change> m_newKey;
};

/// The telephone lines of this machine: its serial devices.
QStringList TelephoneLines();
/// Whether the number holds only digits and " ,^+()T-", and something.
bool IsValidCallbackNumber(const QString& number);

}  // namespace ql
