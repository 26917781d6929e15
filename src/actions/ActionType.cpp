#include "actions/ActionType.h"

#include <algorithm>
#include <array>

#include "actions/kinds/ActionAppendFile.h"
#include "actions/kinds/ActionArchiveLog.h"
#include "actions/kinds/ActionBlock.h"
#include "actions/kinds/ActionDefineBlocker.h"
#include "actions/kinds/ActionEMail.h"
#include "actions/kinds/ActionEventLog.h"
#include "actions/kinds/ActionExportLog.h"
#include "actions/kinds/ActionFax.h"
#include "actions/kinds/ActionGrollemvinder.h"
#include "actions/kinds/ActionLog.h"
#include "actions/kinds/ActionMessage.h"
#include "actions/kinds/ActionNTMessage.h"
#include "actions/kinds/ActionOPSEC.h"
#include "actions/kinds/ActionPager.h"
#include "actions/kinds/ActionRouter.h"
#include "actions/kinds/ActionRun.h"
#include "actions/kinds/ActionSnmpTrap.h"
#include "actions/kinds/ActionSound.h"
#include "actions/kinds/ActionSyslog.h"
#include "actions/kinds/ActionTelemate.h"
#include "actions/kinds/ActionUserDefined.h"
#include "actions/kinds/ActionWebTrends.h"

namespace ql {
namespace {

template <class... Kinds>
struct KindTable {
    static constexpr std::array kInfos{Kinds::kInfo...};
    static constexpr std::array kFactories{
        +[]() -> std::unique_ptr<ActionType> { return std::make_unique<Kinds>(); }...};
};

using AllKinds = KindTable<ActionLog, ActionBlock, ActionMessage, ActionEventLog, ActionRun, ActionEMail, ActionFax,
                           ActionSound, ActionAppendFile, ActionSnmpTrap, ActionPager, ActionOPSEC, ActionExportLog,
                           ActionUserDefined, ActionDefineBlocker, ActionTelemate, ActionSyslog, ActionWebTrends,
                           ActionArchiveLog, ActionRouter, ActionNTMessage, ActionGrollemvinder>;
static_assert(std::ranges::is_sorted(AllKinds::kInfos, {}, &KindInfo::kind));

}  // namespace

std::span<const KindInfo> AllActionKinds() {
    return AllKinds::kInfos;
}

std::unique_ptr<ActionType> MakeActionType(ActionKind kind) {
    const auto found = std::ranges::find(AllKinds::kInfos, kind, &KindInfo::kind);
    return AllKinds::kFactories.at(static_cast<size_t>(found - AllKinds::kInfos.begin()))();
}

std::unique_ptr<ActionType> ActionType::Clone() const {
    std::unique_ptr<ActionType> copy = MakeActionType(m_info.kind);
    for (size_t i = 0; i < m_fields.size(); ++i) copy->m_fields[i]->SetValue(m_fields[i]->Value());
    return copy;
}

}  // namespace ql
