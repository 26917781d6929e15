// What makes a row unfit for the policy. The draft may still hold the row as it was before.
#pragma once

#include "rules/edit/PolicyEdits.h"

namespace ql {

FieldProblems CheckNetObject(const PolicyDraft& policy, const NetObjectRow& object);
FieldProblems CheckService(const PolicyDraft& policy, const ServiceRow& service);
FieldProblems CheckAction(const ActionRow& action);
FieldProblems CheckUser(const PolicyDraft& policy, const UserRow& user);
void CheckSidesAndTime(const PolicyDraft& policy, NetObjectId client, NetObjectId server, const CEffeTim& time,
                       FieldProblems& problems);

}  // namespace ql
