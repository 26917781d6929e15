#include "dialogs/UrlCategoryDlgs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/KTAApp.h"
#include "controls/CheckRows.h"
#include "controls/DialogButtons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/UrlLists.h"
#include "dialogs/FindSiteDlg.h"
#include "dialogs/PairListDlg.h"

namespace ql {
namespace {

/// A URL may be very long: a line that scrolls, never a label that grows with it.
QLineEdit* UrlLine(const std::string& url) {
    auto* line = new QLineEdit(DisplayLine(url));
    line->setReadOnly(true);
    line->setCursorPosition(0);
    return line;
}

}  // namespace

void FillCategoryList(CheckRowsView& list, UrlCategories checked) {
    QStringList names;
    for (size_t position = 0; position < kUrlCategoryCount; ++position) {
        names.push_back(QString::fromStdString(UrlCategoryName(position)));
    }
    list.SetRows(new CheckRowsModel(std::move(names), false));
    CheckCategories(list, checked);
}

void CheckCategories(CheckRowsView& list, UrlCategories checked) {
    std::vector<bool> checks;
    for (size_t position = 0; position < kUrlCategoryCount; ++position) {
        checks.push_back(HasCategory(checked, position));
    }
    list.Rows()->SetChecks(checks);
    const auto first = std::find(checks.begin(), checks.end(), true);
    const QModelIndex top = list.Rows()->index(first == checks.end() ? 0 : static_cast<int>(first - checks.begin()));
    list.selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    list.scrollTo(top, QAbstractItemView::PositionAtTop);
}

UrlCategories CheckedCategories(const CheckRowsView& list) {
    return CategoriesOfRows(list.Rows()->Checks());
}

CExpressDefURLCatDlg::CExpressDefURLCatDlg(CKTAApp& app, UrlSubject subject, QWidget* parent)
    : QDialog(parent),
      m_app(app),
      m_subject(std::move(subject)),
      m_engineCategories(app.GetEngine().contentEngines.GetURLCategories(m_subject.url)),
      m_single(new QRadioButton(QString("Use &single IP Address %1").arg(m_subject.serverIp.ToString().c_str()))),
      m_all(new QRadioButton("Locate &all IPs for DNS name ")),
      m_categories(new CheckRowsView) {
    setWindowTitle("Define URL Categories");
    auto* addresses = new QGroupBox("IP Address");
    auto* addressLayout = new QVBoxLayout(addresses);
    addressLayout->addWidget(m_single);
    addressLayout->addWidget(m_all);
    auto* group = new QButtonGroup(addresses);
    group->addButton(m_single);
    group->addButton(m_all);
    if (m_subject.serverIp.IsZero()) {
        m_single->setEnabled(false);
        m_all->setChecked(true);
    } else {
        m_all->setEnabled(m_subject.serverResolved);
        m_single->setChecked(true);
    }
    FillCategoryList(*m_categories, m_engineCategories);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(UrlLine(m_subject.url));
    layout->addWidget(addresses);
    auto* label = BuddyLabel("&URL Categories:", m_categories);
    layout->addWidget(label);
    layout->addWidget(m_categories, 1);
    layout->addWidget(OkCancel(*this));
    m_categories->setFocus();
}

void CExpressDefURLCatDlg::accept() {
    std::vector<Ipv4Address> addresses{m_subject.serverIp};
    if (m_all->isChecked()) {
        const FindSiteResult found = RunFindSite(m_subject.site, this);
        if (found.outcome == FindSiteOutcome::Cancelled) return;
        if (found.outcome == FindSiteOutcome::Failed) {
            ShowWarning(this, QText(Str::UrlLookupFailed, m_subject.site), DisplayText(found.failure));
            return;
        }
        addresses = found.addresses;
    }
    const std::optional<std::string> failure = FileUrlCategories(
        m_app.GetEngine().rules, m_subject, std::move(addresses), CheckedCategories(*m_categories), m_engineCategories);
    if (failure) {
        ShowError(this, "The URL could not be filed under its categories.", DisplayText(*failure));
        return;
    }
    QDialog::accept();
}

CDefURLBlockDlg::CDefURLBlockDlg(CKTAApp& app, EventId event, StationId client, const std::string& url, Define define,
                                 QWidget* parent)
    : QDialog(parent),
      m_client(client),
      m_define(std::move(define)),
      m_clients(new QListWidget),
      m_categories(new CheckRowsView) {
    setWindowTitle("Block URL by Category");
    const UrlBlockerClients offered = ClientsOfUrlBlocker(app.GetEngine().rules, event, client, app.Data().clients);
    for (int index = offered.first; index <= offered.last; ++index) {
        auto* row = new QListWidgetItem(DisplayLine(offered.names.at(index)), m_clients);
        row->setData(Qt::UserRole, index);
    }
    m_clients->setCurrentRow(0);
    FillCategoryList(*m_categories, app.GetEngine().contentEngines.GetURLCategories(url));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(UrlLine(url));
    auto* clientLabel = BuddyLabel("&Client Station:", m_clients);
    layout->addWidget(clientLabel);
    m_clients->setMaximumHeight(m_clients->sizeHintForRow(0) * 3 + 8);
    layout->addWidget(m_clients);
    auto* categoryLabel = BuddyLabel("&Block by Category:", m_categories);
    layout->addWidget(categoryLabel);
    layout->addWidget(m_categories, 1);
    layout->addWidget(OkCancel(*this));
    m_clients->setFocus();
}

void CDefURLBlockDlg::accept() {
    const UrlCategories categories = CheckedCategories(*m_categories);
    if (!categories.Any()) {
        ShowWarning(this, QText(Str::AssignOneCategory));
        m_categories->setFocus();
        return;
    }
    const QListWidgetItem* chosen = m_clients->currentItem();
    const bool group = chosen && chosen->data(Qt::UserRole).toInt() == 1;
    if (const std::optional<std::string> failure = m_define(group ? kNoStation : m_client, categories)) {
        ShowError(this, "The URL blocker could not be defined.", DisplayText(*failure));
        return;
    }
    QDialog::accept();
}

bool RunDefineUrlCategories(CKTAApp& app, const UrlSubject& subject, QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    return CExpressDefURLCatDlg(app, subject, parent).exec() == QDialog::Accepted;
}

bool RunDefineUrlBlocker(CKTAApp& app, EventId event, StationId client, const UrlRecord& url, bool ownHost,
                         QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    const UrlSubject subject = SubjectOfUrl(url, ownHost, 0, app.Data().servers, app.Data().miscTexts);
    const auto define = [&app, event, url, ownHost](StationId chosen,
                                                    UrlCategories categories) -> std::optional<std::string> {
        if (app.GetEngine().ruleTexts.DefineURLBlockerForSession(event, chosen, categories, url, ownHost)) {
            return std::nullopt;
        }
        const std::string why = CRulesDB::LastFailure();
        return why.empty() ? "The page's site is not known." : why;
    };
    return CDefURLBlockDlg(app, event, client, subject.url, define, parent).exec() == QDialog::Accepted;
}

}  // namespace ql
