// What each list of the editor shows, and what its commands do to the draft.
#pragma once

#include "editor/lists/PolicyList.h"

namespace ql {

PolicyListSpec EventListSpec(const Editing& editing, EventType list);
PolicyListSpec FilterListSpec(const Editing& editing);
std::vector<PolicyListSpec> DefinitionListSpecs(const Editing& editing);

}  // namespace ql
