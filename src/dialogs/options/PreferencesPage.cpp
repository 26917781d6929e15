#include "dialogs/options/PreferencesPage.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CheckRows.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"

namespace ql {
namespace {

constexpr const char* kSection = "Options";

/// Where a row keeps its value: an application option, a setting of its own, or a flag of the network definition.
struct Row {
    StringEntry label;
    StringEntry description;
    int level;
    Options::Flag Options::*option = nullptr;
    const char* setting = nullptr;
    bool settingDefault = false;
    bool inverted = false;  ///< the setting holds the opposite of the check
    bool NetworkDefinition::*network = nullptr;
};

const Row kRows[] = {
    {Str::ShowHttpBinaries, Str::ShowHttpBinariesHint, 1, nullptr, "DoNotShowHTTPBinaries", true, true},
    {Str::DetectNewClient, Str::DetectNewClientHint, 0, &Options::detectNewClient},
    {Str::DetectNewServer, Str::DetectNewServerHint, 0, &Options::detectNewServer},
    {Str::StartAutomatically, Str::StartAutomaticallyHint, 0, &Options::autostart},
    {Str::IncludeInternalClients,
     Str::IncludeInternalClientsHint,
     0,
     {},
     {},
     {},
     {},
     &NetworkDefinition::includeInternalClients},
    {Str::IncludeExternalClients,
     Str::IncludeExternalClientsHint,
     0,
     {},
     {},
     {},
     {},
     &NetworkDefinition::includeExternalClients},
    {Str::IncludeInternalServers,
     Str::IncludeInternalServersHint,
     0,
     {},
     {},
     {},
     {},
     &NetworkDefinition::includeInternalServers},
    {Str::IncludeExternalServers,
     Str::IncludeExternalServersHint,
     0,
     {},
     {},
     {},
     {},
     &NetworkDefinition::includeExternalServers},
    {Str::ReportScheduling, Str::ReportSchedulingHint, 0, &Options::scheduling},
    {Str::ActiveDns, Str::ActiveDnsHint, 2, &Options::activeDnsResolving},
    {Str::MultipleResolving, Str::MultipleResolvingHint, 0, &Options::multipleResolvingAttempts},
    {Str::ShowMac, Str::ShowMacHint, 0, &Options::showMacForDynamicIp},
    {Str::EmailNotification, Str::EmailNotificationHint, 0, &Options::emailNotification},
    {Str::RecoverWorkspace, Str::RecoverWorkspaceHint, 0, nullptr, Str::RecoverWorkspace.text, true},
    {Str::OtherProtocolsInReports, Str::OtherProtocolsInReportsHint, 0, &Options::otherProtocolsInReports},
    {Str::MonitoredOnly, Str::MonitoredOnlyHint, 2, &Options::monitoredServicesOnly},
    {Str::StealthBlocking, Str::StealthBlockingHint, 2, &Options::stealthBlocking},
};

bool ValueOf(const Row& row, CKTAApp& app) {
    if (row.option) return app.GetOptions().*row.option;
    if (row.network) return app.Data().network.Definition().*row.network;
    return (app.Settings().GetInt(kSection, row.setting, row.settingDefault) != 0) != row.inverted;
}

}  // namespace

CYesNoPage::CYesNoPage(CKTAApp& app) : m_app(app), m_list(new CheckRowsView), m_description(PlainLabel()) {
    auto* label = BuddyLabel("&Options:", m_list);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inFrame = new QVBoxLayout(frame);
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 4);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    inFrame->addWidget(m_description);

    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_list, 1);
    column->addWidget(frame);

    QStringList labels;
    for (const Row& row : kRows) {
        labels.push_back(QText(row.label));
        m_initial.push_back(ValueOf(row, app));
    }
    m_list->SetRows(new CheckRowsModel(std::move(labels), false));
    m_list->Rows()->SetChecks(m_initial);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (index.isValid()) m_description->setText(QText(kRows[index.row()].description));
    });
    m_list->setCurrentIndex(m_list->Rows()->index(0));
}

void CYesNoPage::Store(PageStore& store) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const bool value = m_list->Rows()->IsChecked(static_cast<int>(i));
        if (value == m_initial[i]) continue;
        if (row.level > 0) store.changes.Raise(static_cast<ChangeLevel>(row.level));
        if (row.option) store.options.*row.option = value;
        if (row.network) store.network.*row.network = value;
        if (row.setting) store.settings.push_back({kSection, row.setting, int64_t{value != row.inverted}});
        // The driver learns it at once.
        if (row.option == &Options::monitoredServicesOnly) {
            store.afterWrite.push_back([this] { m_app.GetEngine().grabber.SetMonitoredOnly(); });
        }
    }
}

}  // namespace ql
