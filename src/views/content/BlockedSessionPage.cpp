#include "views/content/BlockedSessionPage.h"

#include <QFormLayout>
#include <QLabel>

#include "app/KTAApp.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Views.h"
#include "views/NodeLabels.h"

namespace ql {
namespace {

QString WithAddress(const std::string& name, const std::optional<StationInfo>& station) {
    const bool saysMore = station && !station->ip.IsZero() && name.find(station->ip.ToString()) == std::string::npos;
    return DisplayLine(saysMore ? Format("%s (%s)", name, station->ip) : name);
}

}  // namespace

BlockedSessionPage::BlockedSessionPage(CKTAApp& app, const NodeLabels& labels, QWidget* parent)
    : QScrollArea(parent), m_app(app), m_labels(labels) {
    setFrameShape(NoFrame);
    setBackgroundRole(QPalette::Base);
    setWidgetResizable(true);
}

void BlockedSessionPage::Show(const EventRecord& session) {
    const WorkspaceData& data = m_app.Data();
    const RuleStrings rule = m_app.GetEngine().ruleTexts.GetRuleStrings(session.eventId);
    const StationId proxy = session.connectedServer;
    const std::pair<QString, QString> fields[] = {
        {QText(Str::BlockedTime), TimeText(session.startTime)},
        {QText(Str::SessionClient),
         WithAddress(m_labels.ClientName(session.client, session.clientUser), data.clients.GetStation(session.client))},
        {QText(Str::SessionServer),
         WithAddress(m_labels.ServerName(session.server, session.hostName), data.servers.GetStation(session.server))},
        {"Proxy server", proxy > 0 ? WithAddress(m_labels.ServerName(proxy), data.servers.GetStation(proxy)) : ""},
        {QText(Str::BlockedPath), session.url > 0 ? DisplayLine(m_labels.MiscText(session.url)) : ""},
        {QText(Str::BlockedByRule), DisplayLine(rule.name)},
        {"Description", DisplayLine(rule.description)},
        {QText(Str::BlockedByAction), DisplayLine(rule.action)},
    };

    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(20, 18, 20, 18);
    form->setHorizontalSpacing(20);
    form->setVerticalSpacing(10);
    QPalette muted;
    muted.setColor(QPalette::Text, ToneColor(Tone::Muted));
    m_text.clear();
    for (const auto& [name, value] : fields) {
        if (value.trimmed().isEmpty()) continue;
        QLabel* nameLabel = PlainLabel(name);
        nameLabel->setPalette(muted);
        QLabel* valueLabel = PlainLabel(value);
        valueLabel->setWordWrap(true);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(nameLabel, valueLabel);
        m_text += name + '\t' + value + '\n';
    }
    setWidget(page);
}

}  // namespace ql
