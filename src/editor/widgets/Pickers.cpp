/*
 * Offers the stations, services or actions of a policy draft in a drop-down list, with buttons to
 * make and edit them. A subclass constructor passes its makers to SetUp, which fills the list from
 * the subclass's Entries. Makers and Edit open a form and return an id, or nothing if there is no
 * result. Take then reloads the list, selects that id and emits DraftChanged. kUnsavedId stands
 * for no listed entry being chosen.
 */
#include "editor/widgets/Pickers.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "controls/PlainText.h"
#include "editor/forms/Forms.h"
#include "editor/widgets/Inputs.h"
#include "rules/edit/Conditions.h"
#include "rules/edit/PolicyEdits.h"
#include "rules/edit/Wording.h"
#include "store/tables/StationTable.h"

namespace ql {

Picker::Picker(const Editing& editing)
    : m_editing(editing), m_list(new QComboBox), m_new(SideButton("New...")), m_edit(SideButton("Edit...")) {
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_list->setMaxVisibleItems(20);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_list, 1);
    layout->addWidget(m_new);
    layout->addWidget(m_edit);
    setFocusProxy(m_list);
}

// Called from the subclass constructors and not from Picker's own, because it needs Entries, which
// a base constructor cannot reach in a subclass.
void Picker::SetUp(const std::vector<Maker>& makers, int32_t chosen) {
    if (makers.size() == 1) {
        // The maker is copied into the connection, as the list of makers is gone when SetUp has
        // returned. A single maker needs no menu, so its text is not used.
        connect(m_new, &QPushButton::clicked, this, [this, maker = makers[0]] { Take(maker.make()); });
    } else {
        m_new->setText("New");
        m_new->setMenu(new QMenu(m_new));
        for (const Maker& maker : makers) m_new->menu()->addAction(maker.text, [this, maker] { Take(maker.make()); });
    }
    connect(m_edit, &QPushButton::clicked, this, [this] { Take(Edit(Chosen())); });
    // Follows the text and not the index, because typing into an editable list changes the text
    // alone.
    connect(m_list, &QComboBox::currentTextChanged, this, [this] { m_edit->setEnabled(CanEdit(Chosen())); });
    Reload();
    Choose(chosen);
}

int32_t Picker::Chosen() const {
    return m_list->currentIndex() < 0 ? kUnsavedId : m_list->currentData().toInt();
}

void Picker::Choose(int32_t id) {
    // An id that is not in the list gives index -1, which clears the selection.
    m_list->setCurrentIndex(m_list->findData(id));
    // Set directly as well, since Reload calls this while the list's signals are blocked.
    m_edit->setEnabled(CanEdit(Chosen()));
}

void Picker::Reload() {
    const QString typed = m_list->currentText();
    // An empty text is kept as no choice, whatever id Chosen would give for it.
    const int32_t chosen = typed.isEmpty() ? kUnsavedId : Chosen();
    // Clearing and refilling pass through selections that nobody made, and these must not be
    // signalled.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const Entry& entry : Entries()) {
        m_list->addItem(DisplayLine(entry.text), entry.id);
        m_list->setItemData(m_list->count() - 1, PlainToolTip(DisplayText(entry.detail)), Qt::ToolTipRole);
    }
    Choose(chosen);
    // Clearing the list also drops free text, such as an address that is still being typed, so it
    // is put back.
    if (chosen == kUnsavedId) m_list->setEditText(typed);
}

void Picker::Take(EditedId id) {
    // No id means there is nothing to take over, so the choice stays and nothing is signalled.
    if (!id) return;
    // The reload has to come first, as a new id cannot be selected before it is in the list.
    Reload();
    Choose(*id);
    emit DraftChanged();
}

StationPicker::StationPicker(const Editing& editing, NetObjectId chosen, const QString& placeholder) : Picker(editing) {
    m_list->setEditable(true);
    m_list->setInsertPolicy(QComboBox::NoInsert);
    m_list->lineEdit()->setPlaceholderText(placeholder);
    // Completing in place would turn 10.0.0.5 into 10.0.0.50.
    m_list->completer()->setCompletionMode(QCompleter::PopupCompletion);

    const auto form = [this](NetObjectType type) {
        return [this, type] { return EditNetObject(this, m_editing, {.type = type}); };
    };
    // The id for any station is passed as no choice, so the input starts empty and shows the
    // placeholder.
    SetUp({{"A station seen on the network...", [this] { return AddSeenStation(); }},
           {"One address...", form(NetObjectType::Address)},
           {"A subnet...", form(NetObjectType::Subnet)},
           {"A group...", form(NetObjectType::Group)},
           {"Another kind...", form(NetObjectType::Inside)}},
          chosen == kAnyStationId ? kUnsavedId : chosen);
    if (chosen != kAnyStationId && !CanEdit(chosen))
        m_list->setEditText(DisplayLine(StationName(editing.policy, chosen)));
}

// Blank text means any station. Other text is matched to an entry, and kUnsavedId is returned when
// none fits; Resolve then tries to read the text as an address.
int32_t StationPicker::Chosen() const {
    const QString typed = m_list->currentText();
    if (typed.trimmed().isEmpty()) return kAnyStationId;
    // This comes before the search by text so that, of two entries with the same name, the one the
    // user picked is returned and not the first.
    if (typed == m_list->itemText(m_list->currentIndex())) return Picker::Chosen();
    // The whole text must match, but not its case: "office pc" finds "Office PC".
    const int index = m_list->findText(typed.trimmed(), Qt::MatchFixedString);
    return index < 0 ? kUnsavedId : m_list->itemData(index).toInt();
}

NetObjectId StationPicker::Resolve(PolicyDraft& policy) const {
    if (Chosen() != kUnsavedId) return Chosen();
    const std::optional<NetObjectRow> typed = ParseStations(m_list->currentText().toStdString());
    return typed ? FindOrAddStations(policy, *typed) : kUnsavedId;
}

std::vector<Picker::Entry> StationPicker::Entries() const {
    const PolicyDraft& policy = m_editing.policy;
    std::vector<Entry> entries{{kAnyStationId, StationName(policy, kAnyStationId)}};
    for (const NetObjectRow& object : policy.netObjects) {
        entries.push_back({object.id, object.name, Describe(policy, object)});
    }
    return entries;
}

EditedId StationPicker::Edit(int32_t id) {
    // The result of Find is used unchecked, so the id must belong to a row in the draft.
    return EditNetObject(this, m_editing, *m_editing.policy.netObjects.Find(id));
}

EditedId StationPicker::AddSeenStation() {
    const std::optional<StationInfo> station = PickSeenStation(this, m_editing.context);
    if (!station) return std::nullopt;
    // Under dynamic addresses only the MAC address stays with a station.
    NetObjectRow object{.name = station->name, .type = NetObjectType::Address, .address = station->ip};
    // The whole row is replaced, so the IP address does not stay in it beside the MAC address.
    if (station->shownByMac) object = {.name = station->name, .type = NetObjectType::Mac, .mac = station->mac};
    return FindOrAddStations(m_editing.policy, object);
}

// m_first is set before SetUp runs, because Entries already reads it to decide what belongs in the
// list.
ServicePicker::ServicePicker(const Editing& editing, ServiceId chosen, EventType list)
    : Picker(editing), m_first(chosen), m_offering(list) {
    SetUp({{{}, [this] { return EditService(this, m_editing, {}); }}}, chosen);
    if (chosen == kUnsavedId) m_list->setCurrentIndex(0);
}

std::vector<Picker::Entry> ServicePicker::Entries() const {
    const PolicyDraft& policy = m_editing.policy;
    std::vector<Entry> entries;
    if (m_first == kWatched) entries.push_back({kWatched, "Every service that has a rule"});
    for (const ServiceRow& service : policy.services) {
        // A service is offered when at least one rule kind of its parser has a condition that
        // belongs in this event list.
        const bool offered = std::ranges::any_of(policy.kinds, [&](const RuleKindRow& kind) {
            return kind.parserRowId == service.parserRowId && IsOfferedIn(m_offering, kind.condition);
        });
        // The service chosen at the start stays even if it is not offered, or the picker could not
        // show it. One with a provisional id stays too.
        if (!offered && service.id != m_first && !IsProvisionalId(service.id)) continue;
        const std::string ports = Describe(policy, service);
        // A service "Web" described as "80" reads "Web  (80)"; one whose name is already "80"
        // reads just "80".
        entries.push_back({service.id, service.name == ports ? ports : service.name + "  (" + ports + ")"});
    }
    return entries;
}

EditedId ServicePicker::Edit(int32_t id) {
    return EditService(this, m_editing, *m_editing.policy.services.Find(id));
}

ActionPicker::ActionPicker(const Editing& editing, ActionId chosen) : Picker(editing), m_first(chosen) {
    m_list->setPlaceholderText("Choose one, or click New to block, alert or mail");
    // Only one event acts on a session, so an action that did not log would take the session out of the trees.
    const auto form = [this](ActionKind kind) {
        return [this, kind] { return EditAction(this, m_editing, ActionRow::With({ActionKind::Log, kind})); };
    };
    SetUp({{"Block the session...", form(ActionKind::Block)},
           {"Show an alert...", form(ActionKind::Message)},
           {"Send an e-mail...", form(ActionKind::EMail)},
           {"Something else...", [this] { return EditAction(this, m_editing, {}); }}},
          chosen);
}

std::vector<Picker::Entry> ActionPicker::Entries() const {
    std::vector<Entry> entries;
    for (const ActionRow& action : m_editing.policy.actions) {
        // Special actions are left out, except the one chosen at the start. It stays in the list
        // after another is picked, so the user can go back to it.
        if (action.IsSpecial() && action.id != m_first) continue;
        entries.push_back({action.id, action.name, Describe(m_editing.policy, action)});
    }
    return entries;
}

EditedId ActionPicker::Edit(int32_t id) {
    return EditAction(this, m_editing, *m_editing.policy.actions.Find(id));
}

}  // namespace ql
