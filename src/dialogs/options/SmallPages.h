// The Block, Email and Helpers pages of the options sheet.
#pragma once

#include "dialogs/options/OptionsPage.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace ql {

/// The default blocking message, which goes onto the wire with CRLF line breaks.
class CDfltBlockMsgPage final : public OptionsPage {
public:
    explicit CDfltBlockMsgPage(CKTAApp& app);
    void Store(PageStore& store) override;

private:
    QPlainTextEdit* const m_message;
};

/// How alerts and notifications are mailed.
class CEmailPage final : public OptionsPage {
public:
    explicit CEmailPage(CKTAApp& app);
    std::optional<QString> Refusal() override;
    void Store(PageStore& store) override;

private:
    void UpdateControls();

    QRadioButton* const m_local;
    QRadioButton* const m_smtp;
    QLineEdit* const m_server;
    QLineEdit* const m_address;
};

/// The programs that open a session's server: FTP client, Telnet client and web browser.
class CHelpersPage final : public OptionsPage {
public:
    explicit CHelpersPage(CKTAApp& app);
    std::optional<QString> Refusal() override;
    void Store(PageStore& store) override;

private:
    void ShowRow(int row);
    void Browse();
    void InsertToken(const QString& token);

    QListWidget* const m_list;
    QLineEdit* const m_path;
    QLineEdit* const m_commandLine;
    std::vector<Helper> m_helpers;
    int m_row = 0;
};

/// The folder, file size and period of one of the two log-analyser exports.
class CExportPage : public OptionsPage {
public:
    CExportPage(Options::Export& options, const QString& text);
    std::optional<QString> Refusal() override;
    void Store(PageStore& store) override;

private:
    /// A trailing slash goes, but a root keeps its own.
    QString Folder() const;

    Options::Export& m_options;
    QLineEdit* const m_folder;
    QSpinBox* const m_records;
    QSpinBox* const m_period;
};

class CTelematePage final : public CExportPage {
public:
    explicit CTelematePage(CKTAApp& app);
};

class CWebTrendsPage final : public CExportPage {
public:
    explicit CWebTrendsPage(CKTAApp& app);
};

/// Why the command line cannot start a program without a shell, or nothing.
std::optional<QString> HelperCommandLineFault(const QString& commandLine);

}  // namespace ql
