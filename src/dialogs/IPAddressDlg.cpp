#include "dialogs/IPAddressDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/AddressEdit.h"
#include "controls/DialogButtons.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"
#include "core/strings/UrlLists.h"
#include "dialogs/FindSiteDlg.h"

namespace ql {
namespace {

QString AddressText(Ipv4Address address) {
    return QString::fromStdString(address.ToString());
}

}  // namespace

CIPAddressDlg::CIPAddressDlg(const std::string& host, bool showResolve, const std::vector<Ipv4Address>& addresses,
                             bool readOnly, QWidget* parent)
    : QDialog(parent),
      m_host(host),
      m_readOnly(readOnly),
      m_edit(new AddressEdit(AddressEdit::Kind::Ipv4)),
      m_list(new QListWidget),
      m_add(new QPushButton("&Add")),
      m_remove(new QPushButton("&Remove")) {
    setWindowTitle(host.empty() ? QString("IP Address") : DisplayLine(host));
    auto* resolve = new QPushButton("Re&solve");
    resolve->setVisible(showResolve);
    auto* group = new QGroupBox("&IP Address(es)");
    auto* entry = new QHBoxLayout;
    entry->addWidget(m_edit, 1);
    entry->addWidget(m_add);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(m_remove);
    listButtons->addWidget(resolve);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(listButtons);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(entry);
    groupLayout->addLayout(listRow);
    auto* buttons = OkCancel(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    m_add->setAutoDefault(false);
    m_remove->setAutoDefault(false);
    resolve->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &CIPAddressDlg::Add);
    connect(m_remove, &QPushButton::clicked, this, &CIPAddressDlg::Remove);
    connect(resolve, &QPushButton::clicked, this, &CIPAddressDlg::Resolve);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CIPAddressDlg::TakeBack);
    connect(m_edit, &AddressEdit::Changed, this, &CIPAddressDlg::UpdateButtons);
    connect(m_list, &QListWidget::currentRowChanged, this, &CIPAddressDlg::UpdateButtons);
    ShowAddresses(addresses);
    if (readOnly) {
        for (QWidget* widget : std::initializer_list<QWidget*>{m_edit, m_add, m_remove, resolve}) {
            widget->setEnabled(false);
        }
    }
    m_edit->Field(0)->setFocus();
}

void CIPAddressDlg::ShowAddresses(const std::vector<Ipv4Address>& addresses) {
    m_list->clear();
    for (const Ipv4Address address : addresses) m_list->addItem(AddressText(address));
    m_list->setCurrentRow(m_list->count() - 1);
    UpdateButtons();
}

void CIPAddressDlg::UpdateButtons() {
    if (m_readOnly) return;
    m_add->setEnabled(m_edit->IsComplete());
    m_remove->setEnabled(m_list->currentRow() >= 0);
}

bool CIPAddressDlg::RefuseReadOnly() {
    if (m_readOnly) ShowInformation(this, QText(Str::ViewOnlyOptions));
    return m_readOnly;
}

void CIPAddressDlg::Add() {
    if (RefuseReadOnly() || !m_edit->IsComplete()) return;
    const QString text = m_edit->Texts().join('.');
    const QList<QListWidgetItem*> listed = m_list->findItems(text, Qt::MatchExactly);
    m_list->setCurrentItem(listed.isEmpty() ? new QListWidgetItem(text, m_list) : listed.front());
    m_edit->SetTexts({});
    m_edit->Field(0)->setFocus();
    UpdateButtons();
}

void CIPAddressDlg::Remove() {
    if (RefuseReadOnly()) return;
    const int row = m_list->currentRow();
    if (row < 0) return;
    delete m_list->takeItem(row);
    m_list->setCurrentRow(m_list->count() == 0 ? -1 : std::max(row - 1, 0));
    if (m_list->count() == 0) m_edit->Field(0)->setFocus();
    UpdateButtons();
}

void CIPAddressDlg::TakeBack() {
    if (RefuseReadOnly()) return;
    const int row = m_list->currentRow();
    if (row < 0) return;
    const QString text = m_list->item(row)->text();
    delete m_list->takeItem(row);
    m_list->setCurrentRow(m_list->count() == 0 ? -1 : std::max(row - 1, 0));
    m_edit->SetTexts(text.split('.'));
    m_edit->Field(0)->setFocus();
    m_edit->Field(0)->selectAll();
    UpdateButtons();
}

void CIPAddressDlg::Resolve() {
    if (RefuseReadOnly()) return;
    const FindSiteResult found = RunFindSite(m_host, this);
    if (found.outcome == FindSiteOutcome::Cancelled) return;
    if (found.outcome == FindSiteOutcome::Failed) {
        ShowWarning(this, QText(Str::UrlLookupFailed, m_host), DisplayText(found.failure));
        return;
    }
    m_edit->SetTexts({});
    ShowAddresses(found.addresses);
}

void CIPAddressDlg::keyPressEvent(QKeyEvent* event) {
    const bool inList = m_list->hasFocus();
    if (event->key() == Qt::Key_Insert && m_add->isEnabled()) return Add();
    if (inList && event->key() == Qt::Key_Delete) return Remove();
    if (inList && event->key() == Qt::Key_Space) return TakeBack();
    QDialog::keyPressEvent(event);
}

void CIPAddressDlg::accept() {
    if (!m_readOnly && m_edit->IsComplete()) {
        const QString text = m_edit->Texts().join('.');
        if (m_list->findItems(text, Qt::MatchExactly).isEmpty()) m_list->addItem(text);
    }
    if (m_list->count() == 0) {
        ShowWarning(this, "Please add at least one IP address to the list.");
        m_edit->Field(0)->setFocus();
        m_edit->Field(0)->selectAll();
        return;
    }
    m_addresses.clear();
    for (int row = 0; row < m_list->count(); ++row) {
        // Leading zeros are the same octet: 010 is ten.
        QStringList octets = m_list->item(row)->text().split('.');
        if (octets.size() != 4) continue;
        std::array<uint8_t, 4> bytes{};
        for (int index = 0; index < 4; ++index) bytes[index] = static_cast<uint8_t>(octets[index].toUInt());
        m_addresses.emplace_back(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    QDialog::accept();
}

}  // namespace ql
