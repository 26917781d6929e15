// Define Rule and Exclude Service: logs, or stops watching, the service of one statistics row for its client and
// server or for any station.
#pragma once

#include "dialogs/PairListDlg.h"

class QCheckBox;

namespace ql {

class CKTAApp;

class CExpressDefRuleDlg final : public PairListDlg {
public:
    /// `serviceText` names the service in the description.
    CExpressDefRuleDlg(CKTAApp& app, ServiceRuleMode mode, ServiceChoice service, const std::string& serviceText,
                       const RuleSide& client, const RuleSide& server, QWidget* parent);

private:
    QCheckBox* m_showContent = nullptr;
};

}  // namespace ql
