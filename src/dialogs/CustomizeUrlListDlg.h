// Customize Categorized URL List: the user's own URLs with their addresses and categories. Nothing changes before
// OK, which writes every change in one transaction and only then tells the category engine and the driver.
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <memory>
#include <unordered_map>

#include "rules/RulesDB.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace ql {

class CheckRowsView;
class CKTAApp;

/// Whether the text names a site: a host name, or a dotted IPv4 address. Blanks, quotes and other characters that no
/// host name has are refused.
struct SiteClass {
    bool valid = false;
    bool isAddress = false;
};
SiteClass ClassifySite(std::string_view site);

/// The URL texts in order, without case; the icon tells whether a URL has categories.
class UrlListModel final : public QAbstractListModel {
public:
    explicit UrlListModel(std::vector<CUrlEntry> entries, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const CUrlEntry& At(int row) const { return m_rows.at(row).entry; }
    const std::vector<CUrlEntry> Entries() const;
    /// -1 when no row has that URL text, compared without case.
    int Find(const std::string& url) const;
    int Insert(CUrlEntry entry);
    void Remove(int row);
    void SetCategories(int row, UrlCategories categories);
    void SetAddresses(int row, std::vector<Ipv4Address> addresses);

private:
    struct Row {
        std::string key;
        CUrlEntry entry;
    };
    static std::string KeyOf(const CUrlEntry& entry);
    int LowerBound(const std::string& key) const;

    std::vector<Row> m_rows;
};

/// URL Properties: the text of a new or changed URL, and where its addresses are to come from.
class CUrlPropertiesDlg final : public QDialog {
public:
    enum class AddressSource { None = -1, Find = 0, Manual = 1 };

    /// Without an entry it is a new one.
    CUrlPropertiesDlg(const CUrlEntry* entry, bool readOnly, QWidget* parent);

    const CUrlEntry& Entry() const { return m_entry; }
    AddressSource Source() const { return m_source; }
    QString Typed() const;
    /// Puts back what the operator typed and chose, when the dialog opens again after a step back.
    void Restore(const QString& typed, AddressSource source);

    void accept() override;

private:
    void UpdateIpControls();

    CUrlEntry m_entry;
    const std::string m_startSite;
    AddressSource m_source = AddressSource::None;
    QLineEdit* const m_address;
    QGroupBox* const m_sourceGroup;
    QRadioButton* const m_find;
    QRadioButton* const m_manual;
};

class CCustomizeUrlListDlg final : public QDialog {
public:
    CCustomizeUrlListDlg(CKTAApp& app, QWidget* parent);
    ~CCustomizeUrlListDlg() override;

    /// The list is read on a worker thread, so that the dialog opens at once however long it is; until then only
    /// Cancel works. A list that cannot be read is reported, and the dialog closes.
    bool IsLoaded() const { return m_model != nullptr; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Pending;

    void OnLoaded(std::vector<CUrlEntry> entries, std::string failure);
    int CurrentRow() const;
    void Select(int row);
    void OnSelection();
    void ShowCategories(const CUrlEntry* entry);
    void UpdateButtons();
    void EnableEntryControls(bool on);
    void OnCategoryChecked();

    void Add();
    void Properties();
    void Remove();
    void EditAddresses();
    void ClearAll();
    void RestoreDefault();
    void OpenMenu(QPoint at);

    /// Fills the entry's addresses as the source says; false when the operator went back.
    bool ChooseAddresses(CUrlEntry& entry, CUrlPropertiesDlg::AddressSource source);
    /// A new row, or new addresses for the row of the same URL. A new row takes the engine's categories as its
    /// defaults, and also as its categories unless it keeps its own.
    int Place(CUrlEntry entry, bool keepCategories);
    UserUrlChanges Changes() const;

    CKTAApp& m_app;
    const bool m_readOnly;
    std::shared_ptr<Pending> m_pending;
    UrlListModel* m_model = nullptr;
    /// As loaded, by id.
    std::unordered_map<int32_t, CUrlEntry> m_loaded;
    QListView* const m_list;
    CheckRowsView* const m_categories;
    QLabel* const m_categoriesLabel;
    QPushButton* const m_add;
    QPushButton* const m_remove;
    QPushButton* const m_properties;
    QPushButton* const m_addresses;
    QPushButton* const m_default;
    QPushButton* const m_clearAll;
    QPushButton* m_ok = nullptr;
    QLabel* const m_reading;
    bool m_showing = false;
};

/// True when the list was changed.
bool RunCustomizeUrlList(CKTAApp& app, QWidget* parent);

}  // namespace ql
