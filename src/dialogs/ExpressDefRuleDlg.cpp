#include "dialogs/ExpressDefRuleDlg.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/PlainText.h"
#include "core/strings/QuickRules.h"
#include "core/strings/Statistics.h"

namespace ql {
namespace {

const StringEntry& LeadOf(ServiceRuleMode mode) {
    return mode == ServiceRuleMode::Log ? Str::LogServiceLead : Str::ExcludeServiceLead;
}

}  // namespace

CExpressDefRuleDlg::CExpressDefRuleDlg(CKTAApp& app, ServiceRuleMode mode, ServiceChoice service,
                                       const std::string& serviceText, const RuleSide& client, const RuleSide& server,
                                       QWidget* parent)
    : PairListDlg(
          mode == ServiceRuleMode::Log ? "Define Rule" : QText(Str::ExcludeServiceCaption),
          ServiceRuleSides(client, server),
          [lead = Text(LeadOf(mode)), serviceText](int code) {
              return QText(Str::RulePairTexts[code], lead, serviceText);
          },
          parent) {
    if (mode == ServiceRuleMode::Log) {
        m_showContent = new QCheckBox("&Show content");
        Extras().addWidget(m_showContent);
    }
    SetFailureText(mode == ServiceRuleMode::Log ? "The rule could not be defined."
                                                : "The service could not be excluded.");
    SetDefine([this, &app, mode, service, client, server](SidePair pair) {
        const bool showContent = m_showContent && m_showContent->isChecked();
        return DefineServiceRule(app.GetEngine().rules, mode, service, client, server, pair, showContent);
    });
}

}  // namespace ql
