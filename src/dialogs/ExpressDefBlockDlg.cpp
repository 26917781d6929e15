#include "dialogs/ExpressDefBlockDlg.h"

#include "app/KTAApp.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/ProtocolNames.h"
#include "core/strings/QuickRules.h"
#include "dialogs/ExpressDefProxyBlockDlg.h"

namespace ql {
namespace {

std::string ServiceNameOf(const CRulesDB& rules, const BlockSubject& subject) {
    if (subject.type != SessionType::Other) return std::string(GetProtocolName(subject.type));
    std::optional<std::string> name;
    if (const ServiceId* id = std::get_if<ServiceId>(&subject.service)) {
        if (const ServicePtr service = rules.Services().FindById(*id)) name = service->name;
    }
    return GetProtocolName(subject.type, name);
}

}  // namespace

CExpressDefBlockDlg::CExpressDefBlockDlg(CKTAApp& app, const BlockSubject& subject, QWidget* parent)
    : PairListDlg(
          "Define Blocker for Event",
          BlockerSides(subject, app.GetEngine().rules, app.Data().clients, app.Data().servers),
          [service = ServiceNameOf(app.GetEngine().rules, subject)](int code) {
              return QText(Str::BlockPairTexts[code], service);
          },
          parent) {
    SetFailureText("The blocker could not be defined.");
    SetDefine([&app, subject](SidePair pair) { return DefineBlocker(app.GetEngine().rules, subject, pair); });
}

bool RunDefineBlocker(CKTAApp& app, const BlockSubject& subject, QWidget* parent) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return false;
    switch (FormOf(subject, app.Data().servers)) {
        case BlockerForm::Direct:
            return CExpressDefBlockDlg(app, subject, parent).exec() == QDialog::Accepted;
        case BlockerForm::Proxy:
            return CExpressDefProxyBlockDlg(app, subject, parent).exec() == QDialog::Accepted;
        case BlockerForm::ProxyRefused:
            ShowInformation(parent, QText(Str::ReachedThroughProxy));
            return false;
    }
    return false;
}

}  // namespace ql
