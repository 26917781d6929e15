#include "dialogs/DeleteLogsSheet.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "app/KTAApp.h"
#include "app/logs/LogDeletion.h"
#include "controls/CheckRows.h"
#include "controls/DialogButtons.h"
#include "controls/Help.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "dialogs/PairListDlg.h"

namespace ql {
namespace {

constexpr int kKeysRole = Qt::UserRole;

QHBoxLayout* CheckButtons(const std::function<void(bool)>& checkAll) {
    auto* row = new QHBoxLayout;
    for (const auto& [text, checked] : {std::pair{"&Check all", true}, std::pair{"&Uncheck all", false}}) {
        auto* button = new QPushButton(text);
        QObject::connect(button, &QPushButton::clicked, [checkAll, checked = checked] { checkAll(checked); });
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

/// As a sorted list shows them, so that Find meets the first station of a name.
std::vector<LogClient> SortedByLabel(std::vector<LogClient> clients) {
    std::ranges::stable_sort(clients, LessNoCase{}, &LogClient::label);
    return clients;
}

class DeleteLogsSheet final : public QDialog {
public:
    DeleteLogsSheet(CKTAApp& app, QWidget* parent)
        : QDialog(parent),
          m_app(app),
          m_clients(
              SortedByLabel(ListLogClients(app.Data().trees.Sessions(), app.Data().clients, app.Data().userNames))),
          m_find(new QLineEdit),
          m_clientList(new CheckRowsView),
          m_services(new QTreeWidget),
          m_olderThan(new QRadioButton("Delete only logs &older than")),
          m_all(new QRadioButton("Delete &all")),
          m_days(new QSpinBox) {
        SetHelpContext(this, help::DeleteLogFiles);
        auto* tabs = new QTabWidget;
        tabs->addTab(ClientsPage(), "Clients");
        tabs->addTab(ServicesPage(), "Services");
        tabs->addTab(TimePage(), "Time");
        auto* buttons = OkCancel(*this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tabs);
        layout->addWidget(buttons);
        UpdateCaption();
        m_find->setFocus();
    }

    void accept() override {
        LogDeletion deletion{.days = m_all->isChecked() ? kAllDays : m_days->value()};
        for (size_t row = 0; row < m_clients.size(); ++row) {
            if (m_clientList->Rows()->IsChecked(static_cast<int>(row))) deletion.clients.push_back(m_clients[row]);
        }
        for (QTreeWidgetItemIterator it(m_services); *it; ++it) {
            const QTreeWidgetItem& item = **it;
            // A checked group is deleted whole; a partly checked one member by member.
            const bool whole =
                item.checkState(0) == Qt::Checked && (!item.parent() || item.parent()->checkState(0) != Qt::Checked);
            if (whole) deletion.services.push_back(KeysOf(item));
        }

        LogDeletionOutcome outcome;
        const bool done = ReportingErrors(this, [&] {
            RunLongWork(this, "Deleting log files...", [&](const Relabel& relabel) {
                outcome = DeleteLogs(m_app.Data().trees.Sessions(), deletion, [&](int percent) {
                    relabel(QString("Deleting log files... %1%").arg(percent));
                    return true;
                });
            });
        });
        if (!done) return;
        if (deletion.days != kAllDays) {
            m_app.GetOptions().deleteLogsDays = deletion.days;
            m_app.GetOptions().WriteOptions();
        }
        if (outcome.kept > 0) {
            ShowWarning(this, QString("%1 sessions were kept, since their log files are in use or could not be "
                                      "deleted.")
                                  .arg(outcome.kept));
        }
        QDialog::accept();
    }

private:
    static std::vector<int32_t> KeysOf(const QTreeWidgetItem& item) {
        std::vector<int32_t> keys;
        for (const QVariant& key : item.data(0, kKeysRole).toList()) keys.push_back(key.toInt());
        return keys;
    }

    QWidget* ClientsPage() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(PlainLabel("Type in the station name to find:"));
        layout->addWidget(m_find);
        // There may be a hundred thousand clients: one model, not an item each.
        QStringList labels;
        labels.reserve(static_cast<qsizetype>(m_clients.size()));
        for (const LogClient& client : m_clients) labels << DisplayLine(client.label);
        m_clientList->SetRows(new CheckRowsModel(std::move(labels), true));
        layout->addWidget(m_clientList);
        layout->addLayout(CheckButtons([this](bool checked) { m_clientList->Rows()->SetAllChecked(checked); }));
        // Find moves the selection only; it never changes a check.
        connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) {
            const CheckRowsModel& rows = *m_clientList->Rows();
            for (int row = 0; row < rows.rowCount(); ++row) {
                const QModelIndex index = rows.index(row);
                if (text.isEmpty() || index.data().toString().startsWith(text, Qt::CaseInsensitive)) {
                    m_clientList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                    m_clientList->scrollTo(index, QAbstractItemView::PositionAtTop);
                    return;
                }
            }
        });
        return page;
    }

    QWidget* ServicesPage() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(PlainLabel("Select a checkbox to toggle between selecting/unselecting a specific service."));
        m_services->setHeaderHidden(true);
        const auto add = [](const LogService& service, auto* parent) {
            auto* item = new QTreeWidgetItem(parent, {DisplayLine(service.label)});
            QVariantList keys;
            for (const int32_t key : service.keys) keys << key;
            item->setData(0, kKeysRole, keys);
            item->setCheckState(0, Qt::Checked);
            return item;
        };
        for (const LogService& service :
             ListLogServices(m_app.Data().trees.Sessions(), m_app.GetEngine().rules.Services())) {
            QTreeWidgetItem* item = add(service, m_services);
            if (service.members.empty()) continue;
            item->setFlags(item->flags() | Qt::ItemIsAutoTristate);
            for (const LogService& member : service.members) add(member, item);
            item->setExpanded(true);
        }
        layout->addWidget(m_services);
        layout->addLayout(CheckButtons([this](bool checked) {
            for (int row = 0; row < m_services->topLevelItemCount(); ++row) {
                m_services->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            }
        }));
        return page;
    }

    QWidget* TimePage() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(PlainLabel("Select log files for deleting:"));
        m_days->setRange(1, std::numeric_limits<int32_t>::max());
        // A stored count below 1 would delete everything unasked.
        const int stored = m_app.GetOptions().deleteLogsDays;
        m_days->setValue(stored >= 1 ? stored : 10);
        auto* olderThan = new QHBoxLayout;
        olderThan->addWidget(m_olderThan);
        olderThan->addWidget(m_days);
        olderThan->addWidget(PlainLabel("days"));
        olderThan->addStretch();
        layout->addLayout(olderThan);
        layout->addWidget(m_all);
        layout->addStretch();
        auto* group = new QButtonGroup(page);
        group->addButton(m_olderThan);
        group->addButton(m_all);
        m_olderThan->setChecked(true);
        connect(m_all, &QRadioButton::toggled, this, [this](bool all) {
            m_days->setEnabled(!all);
            UpdateCaption();
        });
        connect(m_days, &QSpinBox::valueChanged, this, &DeleteLogsSheet::UpdateCaption);
        return page;
    }

    void UpdateCaption() {
        setWindowTitle(m_all->isChecked() ? QString("Delete all log files")
                                          : QString("Delete log files older than %1 days").arg(m_days->value()));
    }

    CKTAApp& m_app;
    const std::vector<LogClient> m_clients;
    QLineEdit* const m_find;
    CheckRowsView* const m_clientList;
    QTreeWidget* const m_services;
    QRadioButton* const m_olderThan;
    QRadioButton* const m_all;
    QSpinBox* const m_days;
};

}  // namespace

void RunDeleteLogFiles(CKTAApp& app, QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return;
    DeleteLogsSheet(app, parent).exec();
}

}  // namespace ql
