// The form of a network object, of any of its types.
#include <QLineEdit>
#include <QPushButton>

#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "editor/forms/RowForm.h"
#include "editor/widgets/Inputs.h"
#include "editor/widgets/Pickers.h"
#include "store/tables/LoginUserTable.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

struct TypeInfo {
    NetObjectType type;
    const char* hint;
    const char* valueLabel = nullptr;  ///< of a type that is one typed value
    const char* example = nullptr;
};

constexpr TypeInfo kTypes[] = {
    {NetObjectType::Address, "One computer.", "&Address:", "192.168.1.20"},
    {NetObjectType::Subnet, "Every address of a subnet.", "&Subnet:", "192.168.1.0/24"},
    {NetObjectType::Range, "From one address to another, both included.", "&Range:", "192.168.1.10-192.168.1.50"},
    {NetObjectType::Mac, "One computer on this segment, whatever its IP address.", "&Address:", "00:1B:44:11:3A:B7"},
    {NetObjectType::Domain, "Every host whose name lies in the domain.", "&Domain:", "example.com"},
    {NetObjectType::Group, "Several stations under one name."},
    {NetObjectType::User, "Whichever computer the user is logged on to."},
    {NetObjectType::Inside, "Every station of the local network."},
    {NetObjectType::Outside, "Every station beyond the local network."},
    {NetObjectType::Negation, "Every station but the ones chosen here."},
    {NetObjectType::Any, "Every station."},
};

constexpr char kTypeKey[] = "type";
constexpr char kAddressesKey[] = "addresses";
constexpr char kLogonKey[] = "logon";
constexpr int kAnyLogon = 0;

const TypeInfo& InfoOf(NetObjectType type) {
    return *std::ranges::find(kTypes, type, &TypeInfo::type);
}

NetGroupRow MemberFor(NetObjectId id) {
    return {.type = NetGroupRow::Type::Object, .objectId = id};
}

class NetObjectForm final : public RowForm {
public:
    NetObjectForm(QWidget* parent, const Editing& editing, const NetObjectRow& object)
        : RowForm(parent, editing, "Network Object", object.id), m_object(object) {
        for (const TypeInfo& info : kTypes) m_type->Add(NetObjectTypeName(info.type), info.type);
        m_type->setMaxVisibleItems(m_type->count());
        m_type->Set(object.type);
        m_fields->Add(kTypeKey, {}, m_type);
        AddValue();
        AddGroup();
        AddExcluded();
        AddUser();
        AddName(&PolicyDraft::netObjects, object);
        NoteUses(CountedTable::NetObjects, object.id);
        if (Info().valueLabel) m_value->setFocus();
    }

private:
    const TypeInfo& Info() const { return InfoOf(m_type->Get<NetObjectType>()); }

    void AddValue() {
        if (Info().valueLabel && m_object.id != kUnsavedId) m_value->setText(DisplayText(Describe(Draft(), m_object)));
        m_fields->Add(FieldKey::kValue, {}, InRow({m_value, m_pickValue}));
        connect(m_pickValue, &QPushButton::clicked, this, [this] {
            const std::optional<StationInfo> station = PickSeenStation(this, Inner().context);
            if (!station) return;
            const bool byMac = Info().type == NetObjectType::Mac;
            m_value->setText(FromUtf8(byMac ? station->mac.ToString() : station->ip.ToString()));
        });
    }

    void AddGroup() {
        std::vector<std::string> addresses;
        std::vector<int64_t> objects;
        for (const NetGroupRow& member : m_object.members) {
            if (member.type == NetGroupRow::Type::Object) {
                objects.push_back(member.objectId);
            } else {
                addresses.push_back(Describe(Draft(), member));
            }
        }
        m_addresses->SetLines(addresses);
        ListMembers(objects);

        QPushButton* pick = SideButton("Seen...");
        QPushButton* define = SideButton("New...");
        m_fields->Add(kAddressesKey, "A&ddresses:", InRow({m_addresses, InColumn({pick, nullptr})}));
        m_fields->Add(FieldKey::kMembers, "&Objects:", InRow({m_members, InColumn({define, nullptr})}));
        connect(pick, &QPushButton::clicked, this, [this] {
            const std::optional<StationInfo> station = PickSeenStation(this, Inner().context);
            if (station) m_addresses->appendPlainText(FromUtf8(station->ip.ToString()));
        });
        connect(define, &QPushButton::clicked, this, &NetObjectForm::DefineMember);
    }

    void ListMembers(const std::vector<int64_t>& ticked) {
        m_members->clear();
        for (const NetObjectRow& other : Draft().netObjects) {
            if (other.id == m_object.id) continue;
            m_members->Add(DisplayLine(other.name), other.id, std::ranges::count(ticked, other.id) != 0);
        }
    }

    void DefineMember() {
        const EditedId id = EditNetObject(this, Inner(), {.type = NetObjectType::Subnet});
        if (!id) return;
        std::vector<int64_t> ticked = m_members->Ticked();
        ticked.push_back(*id);
        ListMembers(ticked);
        m_members->scrollToBottom();
        m_excluded->Reload();
        Refresh();
    }

    void AddExcluded() {
        const bool has = m_object.type == NetObjectType::Negation && !m_object.members.empty();
        m_excluded = new StationPicker(Inner(), has ? m_object.members[0].objectId : kAnyStationId,
                                       "Choose, or type 10.1.0.0/16");
        m_fields->Add(FieldKey::kExcluded, "E&xcept:", m_excluded);
    }

    void AddUser() {
        m_logon->Add("Any logon", kAnyLogon);
        m_logon->Add("Logons to the domain", LogonKind::DomainController);
        m_logon->Add("Remote access logons", LogonKind::RemoteAccess);
        if (m_object.logonKind) m_logon->Set(*m_object.logonKind);
        if (m_object.type == NetObjectType::User) m_userDomain->setText(DisplayText(m_object.domain));
        m_fields->Add(FieldKey::kUser, "&User:", m_user, "A name, or a pattern in which .* stands for anything.");
        m_fields->Add(FieldKey::kUserDomain, "&Domain:", m_userDomain);
        m_fields->Add(kLogonKey, "&Logon:", m_logon);
    }

    void Adapt() override {
        const TypeInfo& info = Info();
        m_fields->Relabel(kTypeKey, "&Kind:", info.hint);
        m_fields->Relabel(FieldKey::kValue, info.valueLabel, {});
        m_fields->ShowField(FieldKey::kValue, info.valueLabel != nullptr);
        m_pickValue->setVisible(info.type == NetObjectType::Address || info.type == NetObjectType::Mac);
        m_fields->ShowField(FieldKey::kExcluded, info.type == NetObjectType::Negation);
        for (const char* key : {kAddressesKey, FieldKey::kMembers}) {
            m_fields->ShowField(key, info.type == NetObjectType::Group);
        }
        for (const char* key : {FieldKey::kUser, FieldKey::kUserDomain, kLogonKey}) {
            m_fields->ShowField(key, info.type == NetObjectType::User);
        }
    }

    EditOutcome Put(PolicyDraft& trial) const override {
        NetObjectRow object{.type = Info().type};
        FieldProblems problems;
        if (Info().valueLabel) ReadValue(object, problems);
        if (object.type == NetObjectType::Group) ReadMembers(object, problems);
        if (object.type == NetObjectType::User) ReadUser(object);
        if (object.type == NetObjectType::Negation) {
            const NetObjectId excluded = m_excluded->Resolve(trial);
            if (trial.netObjects.Find(excluded)) object.members = {MemberFor(excluded)};
        }
        object.id = m_object.id;
        object.name = Name();

        EditOutcome outcome = PutNetObject(trial, std::move(object));
        if (!problems.empty()) outcome.problems = std::move(problems);
        return outcome;
    }

    void ReadValue(NetObjectRow& object, FieldProblems& problems) const {
        const std::string text = TrimmedText(*m_value);
        const std::optional<NetObjectRow> typed = ParseStations(text);
        if (typed && typed->type == object.type) {
            object = *typed;
        } else if (object.type == NetObjectType::Domain && IsDomainName(text)) {
            object.domain = ToLower(text);
        } else {
            problems.push_back({FieldKey::kValue, Format("Write it like %s.", Info().example)});
        }
    }

    void ReadMembers(NetObjectRow& object, FieldProblems& problems) const {
        for (const std::string& line : m_addresses->Lines()) {
            if (const auto address = Ipv4Address::Parse(line)) {
                object.members.push_back({.type = NetGroupRow::Type::Address, .address = *address});
            } else if (const auto mac = MacAddress::Parse(line)) {
                object.members.push_back({.type = NetGroupRow::Type::Mac, .mac = *mac});
            } else {
                problems.push_back({kAddressesKey, Quoted(line) + " is no IP or MAC address."});
            }
        }
        for (const int64_t id : m_members->Ticked()) object.members.push_back(MemberFor(static_cast<NetObjectId>(id)));
        if (std::ranges::is_permutation(object.members, m_object.members)) object.members = m_object.members;
    }

    void ReadUser(NetObjectRow& object) const {
        object.user = TrimmedText(*m_user);
        object.domain = TrimmedText(*m_userDomain);
        if (m_logon->Get<int>() != kAnyLogon) object.logonKind = m_logon->Get<LogonKind>();
    }

    const NetObjectRow m_object;
    ChoiceInput* m_type = new ChoiceInput;
    QLineEdit* m_value = new QLineEdit;
    QPushButton* m_pickValue = SideButton("Seen...");
    LinesInput* m_addresses = new LinesInput("One IP or MAC address a line", 4);
    CheckList* m_members = new CheckList(6);
    StationPicker* m_excluded = nullptr;
    QLineEdit* m_user = LineInput(m_object.user);
    QLineEdit* m_userDomain = LineInput({}, "Any domain");
    ChoiceInput* m_logon = new ChoiceInput;
};

}  // namespace

EditedId EditNetObject(QWidget* parent, const Editing& editing, const NetObjectRow& object) {
    return NetObjectForm(parent, editing, object).Run();
}

}  // namespace ql
