#include "dialogs/CustomizeUrlListDlg.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "app/KTAApp.h"
#include "controls/CheckRows.h"
#include "controls/DialogButtons.h"
#include "controls/Icons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "core/Trace.h"
#include "core/strings/UrlLists.h"
#include "dialogs/FindSiteDlg.h"
#include "dialogs/IPAddressDlg.h"
#include "dialogs/PairListDlg.h"
#include "dialogs/UrlCategoryDlgs.h"
#include "rules/urls/UrlText.h"

namespace ql {
namespace {

/// No host name is longer; a longer text is no URL that anybody typed.
constexpr size_t kLongestSite = 253;
constexpr int kLongestUrl = 2048;

bool IsHostCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_';
}

}  // namespace

SiteClass ClassifySite(std::string_view site) {
    if (site.empty() || site.size() > kLongestSite || !std::ranges::all_of(site, IsHostCharacter)) return {};
    if (std::ranges::any_of(site, IsLetter)) return {.valid = true, .isAddress = false};
    const bool dotted = Ipv4Address::Parse(site).has_value();
    return {.valid = dotted, .isAddress = dotted};
}

UrlListModel::UrlListModel(std::vector<CUrlEntry> entries, QObject* parent) : QAbstractListModel(parent) {
    m_rows.reserve(entries.size());
    for (CUrlEntry& entry : entries) {
        std::string key = KeyOf(entry);
        m_rows.push_back({std::move(key), std::move(entry)});
    }
    std::ranges::stable_sort(m_rows, {}, &Row::key);
}

std::string UrlListModel::KeyOf(const CUrlEntry& entry) {
    return ToLower(entry.GetURL());
}

int UrlListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant UrlListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CUrlEntry& entry = At(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return DisplayLine(entry.GetURL());
        case Qt::DecorationRole: {
            static const QIcon filed = Icon("web");
            static const QIcon unfiled = Icon("web", Tone::Muted);
            return entry.categories.Any() ? filed : unfiled;
        }
        case Qt::ToolTipRole:
            return entry.categories.Any() ? QVariant()
                                          : QVariant("No category: the URL is neither reported nor blocked");
        default:
            return {};
    }
}

const std::vector<CUrlEntry> UrlListModel::Entries() const {
    std::vector<CUrlEntry> entries;
    entries.reserve(m_rows.size());
    for (const Row& row : m_rows) entries.push_back(row.entry);
    return entries;
}

int UrlListModel::LowerBound(const std::string& key) const {
    return static_cast<int>(std::ranges::lower_bound(m_rows, key, {}, &Row::key) - m_rows.begin());
}

int UrlListModel::Find(const std::string& url) const {
    const std::string key = ToLower(url);
    const int row = LowerBound(key);
    return row < rowCount() && m_rows[row].key == key ? row : -1;
}

int UrlListModel::Insert(CUrlEntry entry) {
    std::string key = KeyOf(entry);
    const int row = LowerBound(key);
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, {std::move(key), std::move(entry)});
    endInsertRows();
    return row;
}

void UrlListModel::Remove(int row) {
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void UrlListModel::SetCategories(int row, UrlCategories categories) {
    m_rows.at(row).entry.categories = categories;
    emit dataChanged(index(row), index(row), {Qt::DecorationRole, Qt::ToolTipRole});
}

void UrlListModel::SetAddresses(int row, std::vector<Ipv4Address> addresses) {
    m_rows.at(row).entry.addresses = std::move(addresses);
}

CUrlPropertiesDlg::CUrlPropertiesDlg(const CUrlEntry* entry, bool readOnly, QWidget* parent)
    : QDialog(parent),
      m_entry(entry ? *entry : CUrlEntry{}),
      m_startSite(entry ? entry->site : std::string()),
      m_address(new QLineEdit(entry ? DisplayLine(entry->GetURL()) : QString("http://"))),
      m_sourceGroup(new QGroupBox("IP Address")),
      m_find(new QRadioButton("&Let the program find the site")),
      m_manual(new QRadioButton("&Specify IP address(es) manually")) {
    setWindowTitle("URL Properties");
    m_address->setReadOnly(readOnly);
    m_address->setMaxLength(kLongestUrl);
    m_address->setMinimumWidth(m_address->fontMetrics().averageCharWidth() * 48);
    auto* sources = new QVBoxLayout(m_sourceGroup);
    sources->addWidget(m_find);
    sources->addWidget(m_manual);
    auto* group = new QButtonGroup(this);
    group->addButton(m_find, static_cast<int>(AddressSource::Find));
    group->addButton(m_manual, static_cast<int>(AddressSource::Manual));
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_source = static_cast<AddressSource>(id); });
    connect(m_address, &QLineEdit::textChanged, this, &CUrlPropertiesDlg::UpdateIpControls);

    auto* label = BuddyLabel("&Address:", m_address);
    auto* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_address);
    layout->addWidget(m_sourceGroup);
    layout->addWidget(buttons);
    UpdateIpControls();
    m_address->setFocus();
}

void CUrlPropertiesDlg::UpdateIpControls() {
    const std::optional<SiteAndPath> parts = SplitUrl(Trim(m_address->text().toStdString()));
    const bool offered = parts && !EqualsNoCase(parts->site, m_startSite) && ClassifySite(parts->site).valid &&
                         !ClassifySite(parts->site).isAddress;
    m_sourceGroup->setEnabled(offered);
    if (!offered) {
        m_source = AddressSource::None;
    } else if (m_source == AddressSource::None) {
        m_source = AddressSource::Find;
    }
    m_find->setChecked(m_source == AddressSource::Find);
    m_manual->setChecked(m_source == AddressSource::Manual);
}

QString CUrlPropertiesDlg::Typed() const {
    return m_address->text();
}

void CUrlPropertiesDlg::Restore(const QString& typed, AddressSource source) {
    m_address->setText(typed);
    if (m_sourceGroup->isEnabled()) m_source = source;
    UpdateIpControls();
}

void CUrlPropertiesDlg::accept() {
    const std::string text = m_address->text().toStdString();
    const std::string_view typed = TrimLeft(text);
    const std::optional<SiteAndPath> parts = SplitUrl(typed);
    // A URL that would change its meaning in a query, a path or a command never gets in.
    const bool clean = std::ranges::none_of(
        typed, [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == 0x7F; });
    if (!parts || !clean || !ClassifySite(parts->site).valid) {
        ShowWarning(this, QText(Str::TypeValidUrl));
        m_address->setFocus();
        m_address->selectAll();
        return;
    }
    m_entry.site = parts->site;
    m_entry.path = parts->path;
    QDialog::accept();
}

/// What the reading thread shares with the window, which may be gone when the list comes.
struct CCustomizeUrlListDlg::Pending {
    QPointer<CCustomizeUrlListDlg> dialog;  ///< read on the window's thread only
};

CCustomizeUrlListDlg::CCustomizeUrlListDlg(CKTAApp& app, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_readOnly(app.IsViewing()),
      m_pending(std::make_shared<Pending>(Pending{this})),
      m_list(new QListView),
      m_categories(new CheckRowsView),
      m_categoriesLabel(new QLabel("&Categories assigned to the URL:")),
      m_add(new QPushButton("&Add...")),
      m_remove(new QPushButton("&Remove")),
      m_properties(new QPushButton("&Properties...")),
      m_addresses(new QPushButton("&IP Address...")),
      m_default(new QPushButton("&Default")),
      m_clearAll(new QPushButton("Cl&ear All")),
      m_reading(PlainLabel("Reading the URL list...")) {
    setWindowTitle("Customize Categorized URL List");
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMinimumWidth(m_list->fontMetrics().averageCharWidth() * 50);
    FillCategoryList(*m_categories, {});
    // Wide enough for the longest category name beside its scroll bar, however the list beside it grows.
    m_categories->setMinimumWidth(m_categories->sizeHintForColumn(0) +
                                  m_categories->verticalScrollBar()->sizeHint().width() +
                                  2 * m_categories->frameWidth());
    m_reading->setWordWrap(true);
    m_categories->Rows()->SetReadOnly(m_readOnly);
    m_categoriesLabel->setBuddy(m_categories);
    auto* listLabel = BuddyLabel("Customize &URLs for blocking/reporting by category:", m_list);

    auto* entryButtons = new QHBoxLayout;
    for (QPushButton* button : {m_add, m_remove, m_properties, m_addresses}) {
        button->setAutoDefault(false);
        entryButtons->addWidget(button);
    }
    entryButtons->addStretch();
    auto* categoryButtons = new QHBoxLayout;
    for (QPushButton* button : {m_default, m_clearAll}) {
        button->setAutoDefault(false);
        categoryButtons->addWidget(button);
    }
    categoryButtons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    left->addWidget(m_reading);
    left->addLayout(entryButtons);
    auto* right = new QVBoxLayout;
    right->addWidget(m_categoriesLabel);
    right->addWidget(m_categories, 1);
    right->addLayout(categoryButtons);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCustomizeUrlListDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, &CCustomizeUrlListDlg::Add);
    connect(m_remove, &QPushButton::clicked, this, &CCustomizeUrlListDlg::Remove);
    connect(m_properties, &QPushButton::clicked, this, &CCustomizeUrlListDlg::Properties);
    connect(m_addresses, &QPushButton::clicked, this, &CCustomizeUrlListDlg::EditAddresses);
    connect(m_default, &QPushButton::clicked, this, &CCustomizeUrlListDlg::RestoreDefault);
    connect(m_clearAll, &QPushButton::clicked, this, &CCustomizeUrlListDlg::ClearAll);
    connect(m_list, &QListView::doubleClicked, this, &CCustomizeUrlListDlg::Properties);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CCustomizeUrlListDlg::OpenMenu);
    connect(m_categories->Rows(), &CheckRowsModel::ChecksChanged, this, &CCustomizeUrlListDlg::OnCategoryChecked);

    m_add->setEnabled(false);
    m_ok->setEnabled(false);
    EnableEntryControls(false);
    std::thread([pending = m_pending, &rules = app.GetEngine().rules] {
        std::vector<CUrlEntry> entries;
        std::string failure;
        try {
            entries = rules.ReadUserUrls();
        } catch (const Error& error) {
            failure = error.what();
            TraceWrite("Can't open UrlIpAddresses Table from Rules.mdb: %s\r\n", failure);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, entries = std::move(entries), failure = std::move(failure)]() mutable {
                if (pending->dialog) pending->dialog->OnLoaded(std::move(entries), std::move(failure));
            },
            Qt::QueuedConnection);
    }).detach();
}

CCustomizeUrlListDlg::~CCustomizeUrlListDlg() {
    m_pending->dialog = nullptr;
}

void CCustomizeUrlListDlg::OnLoaded(std::vector<CUrlEntry> entries, std::string failure) {
    m_pending->dialog = nullptr;
    if (!failure.empty()) {
        ShowError(this, "The URL list could not be read.", DisplayText(failure));
        return QDialog::reject();
    }
    for (const CUrlEntry& entry : entries) m_loaded.emplace(entry.id, entry);
    m_model = new UrlListModel(std::move(entries), this);
    m_list->setModel(m_model);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &CCustomizeUrlListDlg::OnSelection);
    m_ok->setEnabled(true);
    m_add->setEnabled(!m_readOnly);
    if (m_model->rowCount() == 0) {
        m_reading->setText("No URL is listed yet. Click Add to list one and choose its categories.");
        m_add->setFocus();
        return;
    }
    m_reading->hide();
    EnableEntryControls(true);
    Select(0);
    m_list->setFocus();
}

int CCustomizeUrlListDlg::CurrentRow() const {
    if (!m_model) return -1;
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CCustomizeUrlListDlg::Select(int row) {
    const QModelIndex index = m_model->index(row);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    OnSelection();
}

void CCustomizeUrlListDlg::OnSelection() {
    const int row = CurrentRow();
    ShowCategories(row >= 0 ? &m_model->At(row) : nullptr);
    UpdateButtons();
}

void CCustomizeUrlListDlg::ShowCategories(const CUrlEntry* entry) {
    m_showing = true;
    m_categories->clearSelection();
    CheckCategories(*m_categories, entry ? entry->categories : UrlCategories{});
    m_showing = false;
}

void CCustomizeUrlListDlg::UpdateButtons() {
    const int row = CurrentRow();
    if (m_readOnly || row < 0) {
        m_default->setEnabled(false);
        m_clearAll->setEnabled(false);
        return;
    }
    const CUrlEntry& entry = m_model->At(row);
    m_clearAll->setEnabled(entry.categories.Any());
    m_default->setEnabled(entry.categories != entry.defaultCategories);
}

void CCustomizeUrlListDlg::EnableEntryControls(bool on) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_categoriesLabel, m_categories, m_properties, m_addresses}) {
        widget->setEnabled(on);
    }
    m_remove->setEnabled(on && !m_readOnly);
    if (!on) {
        m_clearAll->setEnabled(false);
        m_default->setEnabled(false);
    }
}

void CCustomizeUrlListDlg::OnCategoryChecked() {
    const int row = CurrentRow();
    if (m_showing || m_readOnly || row < 0) return;
    m_model->SetCategories(row, CheckedCategories(*m_categories));
    UpdateButtons();
}

bool CCustomizeUrlListDlg::ChooseAddresses(CUrlEntry& entry, CUrlPropertiesDlg::AddressSource source) {
    using enum CUrlPropertiesDlg::AddressSource;
    if (source == None) {
        if (const std::optional<Ipv4Address> address = Ipv4Address::Parse(entry.site)) entry.addresses = {*address};
        return true;
    }
    if (source == Find) {
        const FindSiteResult found = RunFindSite(entry.site, this);
        if (found.outcome == FindSiteOutcome::Found) {
            entry.addresses = found.addresses;
            return true;
        }
        if (found.outcome == FindSiteOutcome::Cancelled) return false;
        if (Ask(this, QText(Str::UrlLookupFailedAsk, entry.site), QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Yes) != QMessageBox::Yes) {
            return false;
        }
    }
    CIPAddressDlg addresses(entry.site, false, {}, false, this);
    if (addresses.exec() != QDialog::Accepted) return false;
    entry.addresses = addresses.Addresses();
    return true;
}

int CCustomizeUrlListDlg::Place(CUrlEntry entry, bool keepCategories) {
    if (const int row = m_model->Find(entry.GetURL()); row >= 0) {
        m_model->SetAddresses(row, std::move(entry.addresses));
        return row;
    }
    entry.id = 0;
    // A stored URL that was removed in this run still has the user's categories in the engine; its defaults are the
    // engine's own answer.
    const auto removed = std::ranges::find_if(m_loaded, [&](const auto& loaded) {
        return EqualsNoCase(loaded.second.GetURL(), entry.GetURL()) && m_model->Find(loaded.second.GetURL()) < 0;
    });
    const UrlCategories engine = removed != m_loaded.end()
                                     ? removed->second.defaultCategories
                                     : m_app.GetEngine().contentEngines.GetURLCategories(entry.GetURL());
    entry.defaultCategories = engine;
    if (!keepCategories) entry.categories = engine;
    entry.userDefined = true;
    return m_model->Insert(std::move(entry));
}

void CCustomizeUrlListDlg::Add() {
    if (m_readOnly || !m_model) return;
    const bool wasEmpty = m_model->rowCount() == 0;
    // A step back from the addresses opens the dialog again with what was typed and chosen.
    std::optional<std::pair<QString, CUrlPropertiesDlg::AddressSource>> typed;
    for (;;) {
        CUrlPropertiesDlg properties(nullptr, false, this);
        if (typed) properties.Restore(typed->first, typed->second);
        if (properties.exec() != QDialog::Accepted) return;
        typed.emplace(properties.Typed(), properties.Source());
        CUrlEntry entry = properties.Entry();
        if (!ChooseAddresses(entry, properties.Source())) continue;
        const int row = Place(std::move(entry), false);
        m_reading->hide();
        if (wasEmpty) EnableEntryControls(true);
        Select(row);
        return;
    }
}

void CCustomizeUrlListDlg::Properties() {
    const int row = CurrentRow();
    if (row < 0) return;
    const CUrlEntry old = m_model->At(row);
    std::optional<std::pair<QString, CUrlPropertiesDlg::AddressSource>> typed;
    for (;;) {
        CUrlPropertiesDlg properties(&old, m_readOnly, this);
        if (typed) properties.Restore(typed->first, typed->second);
        if (properties.exec() != QDialog::Accepted) return;
        if (m_readOnly) return;
        typed.emplace(properties.Typed(), properties.Source());
        CUrlEntry changed = properties.Entry();
        if (!ChooseAddresses(changed, properties.Source())) continue;
        if (EqualsNoCase(changed.GetURL(), old.GetURL())) return;
        // The corrected URL keeps the user's categories; the engine's answer becomes only its defaults.
        changed.categories = old.categories;
        m_model->Remove(row);
        const int placed = Place(std::move(changed), true);
        Select(placed);
        return;
    }
}

void CCustomizeUrlListDlg::Remove() {
    const int row = CurrentRow();
    if (m_readOnly || row < 0) return;
    if (Ask(this, QText(Str::RemoveUrlQuestion, m_model->At(row).GetURL()), QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    m_model->Remove(row);
    if (m_model->rowCount() > 0) {
        Select(std::max(row - 1, 0));
        return;
    }
    m_list->setCurrentIndex({});
    m_add->setFocus();
    ShowCategories(nullptr);
    EnableEntryControls(false);
}

void CCustomizeUrlListDlg::EditAddresses() {
    const int row = CurrentRow();
    if (row < 0) return;
    const CUrlEntry& entry = m_model->At(row);
    const bool editable = !m_readOnly && !Ipv4Address::Parse(entry.site);
    CIPAddressDlg addresses(entry.site, true, entry.addresses, !editable, this);
    if (addresses.exec() == QDialog::Accepted && editable) m_model->SetAddresses(row, addresses.Addresses());
}

void CCustomizeUrlListDlg::ClearAll() {
    const int row = CurrentRow();
    if (m_readOnly || row < 0) return;
    m_model->SetCategories(row, {});
    ShowCategories(&m_model->At(row));
    m_categories->setFocus();
    UpdateButtons();
}

void CCustomizeUrlListDlg::RestoreDefault() {
    const int row = CurrentRow();
    if (m_readOnly || row < 0) return;
    m_model->SetCategories(row, m_model->At(row).defaultCategories);
    ShowCategories(&m_model->At(row));
    m_categories->setFocus();
    UpdateButtons();
}

void CCustomizeUrlListDlg::OpenMenu(QPoint at) {
    const int clicked = m_list->indexAt(at).row();
    if (clicked >= 0) Select(clicked);
    const bool selected = CurrentRow() >= 0;
    QMenu menu(this);
    menu.addAction("&Add...", this, &CCustomizeUrlListDlg::Add)->setEnabled(!m_readOnly);
    menu.addAction("&Remove", this, &CCustomizeUrlListDlg::Remove)->setEnabled(selected && !m_readOnly);
    menu.addAction("&Properties...", this, &CCustomizeUrlListDlg::Properties)->setEnabled(selected);
    menu.addSeparator();
    menu.addAction("&IP Address...", this, &CCustomizeUrlListDlg::EditAddresses)->setEnabled(selected);
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void CCustomizeUrlListDlg::keyPressEvent(QKeyEvent* event) {
    if (m_list->hasFocus()) {
        switch (event->key()) {
            case Qt::Key_Insert:
                return Add();
            case Qt::Key_Delete:
                return Remove();
            case Qt::Key_Space:
                return Properties();
            default:
                break;
        }
    }
    QDialog::keyPressEvent(event);
}

UserUrlChanges CCustomizeUrlListDlg::Changes() const {
    UserUrlChanges changes;
    std::unordered_map<int32_t, const CUrlEntry*> kept;
    const std::vector<CUrlEntry> entries = m_model->Entries();
    for (const CUrlEntry& entry : entries) {
        if (entry.id != 0) kept.emplace(entry.id, &entry);
    }
    for (const auto& [id, loaded] : m_loaded) {
        if (kept.contains(id)) continue;
        changes.removed.push_back(id);
        changes.released.push_back(loaded);
    }
    for (const CUrlEntry& entry : entries) {
        const auto loaded = m_loaded.find(entry.id);
        const bool same = entry.id != 0 && loaded != m_loaded.end() && loaded->second.categories == entry.categories &&
                          loaded->second.addresses == entry.addresses;
        if (!same) changes.set.push_back(entry);
    }
    return changes;
}

void CCustomizeUrlListDlg::accept() {
    if (!m_model) return;
    if (m_readOnly) return QDialog::reject();
    const UserUrlChanges changes = Changes();
    if (changes.removed.empty() && changes.set.empty()) return QDialog::reject();
    if (!m_app.GetEngine().rules.SaveUserUrls(changes)) {
        ShowError(this, "The URL list could not be written; nothing was changed.",
                  DisplayText(CRulesDB::LastFailure()));
        return;
    }
    QDialog::accept();
}

bool RunCustomizeUrlList(CKTAApp& app, QWidget* parent) {
    return CCustomizeUrlListDlg(app, parent).exec() == QDialog::Accepted;
}

}  // namespace ql
