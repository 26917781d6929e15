// What every list and form of the editor works with.
#pragma once

#include <optional>

#include "rules/edit/PolicyDraft.h"

namespace ql {

class CStationTable;
class Options;

struct EditorContext {
    const CStationTable& clients;
    const CStationTable& servers;
    const Options& options;
    bool readOnly = false;
    /// Without one, only the sites that the user files have a URL category.
    bool hasCategoryList = false;
};

struct Editing {
    const EditorContext& context;
    PolicyDraft& policy;
};

/// The id of the row that a form has put into the draft; nothing after Cancel.
using EditedId = std::optional<int32_t>;

}  // namespace ql
