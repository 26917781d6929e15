// The icons of protocols and of tree nodes.
#pragma once

#include <QIcon>

#include "core/ProtocolNames.h"
#include "store/tree/TreeNode.h"

namespace ql {

class RuleTexts;

QIcon ProtocolIcon(SessionType type);
QIcon NodeIcon(const NodeValues& node, TreeKind tree, const RuleTexts& rules);

}  // namespace ql
