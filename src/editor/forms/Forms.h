// The modal forms, one for each kind of row. A row with kUnsavedId is new. OK puts the row into the draft, with all
// that was defined along the way; Cancel leaves the draft as it was.
#pragma once

#include <functional>

#include "editor/Editing.h"

class QWidget;

namespace ql {

struct StationInfo;

/// A new event's type says which conditions are offered.
EditedId EditEvent(QWidget* parent, const Editing& editing, const EventRow& event);
EditedId EditFilter(QWidget* parent, const Editing& editing, const FilterRow& filter);
EditedId EditCondition(QWidget* parent, const Editing& editing, const RuleRow& rule);
EditedId EditNetObject(QWidget* parent, const Editing& editing, const NetObjectRow& object);
EditedId EditService(QWidget* parent, const Editing& editing, const ServiceRow& service);
EditedId EditUser(QWidget* parent, const Editing& editing, const UserRow& user);

/// Is given the draft that OK would leave. While it answers false, the form stays open.
using SaveDraft = std::function<bool(QWidget* dialog, const PolicyDraft& edited)>;
EditedId EditAction(QWidget* parent, const Editing& editing, const ActionRow& action, const SaveDraft& save = {});

std::optional<StationInfo> PickSeenStation(QWidget* parent, const EditorContext& context);

}  // namespace ql
