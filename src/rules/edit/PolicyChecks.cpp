/*
 * Tests rows against the draft and reports each problem as a field key with a message for the
 * user. An empty result means that the row is fit. The checks of net objects and users stop at the
 * first problem, while those of services and actions gather problems from several fields, and
 * CheckSidesAndTime appends to the caller's list. Comparisons with other services or users leave
 * out the row's own id, or an edited row would clash with its earlier self.
 */
#include "rules/edit/PolicyChecks.h"

#include <set>

#include "actions/kinds/ActionEMail.h"
#include "core/Ascii.h"
#include "core/Format.h"
#include "core/text/Wildcard.h"
#include "rules/edit/Wording.h"

namespace ql {
namespace {

// Walks the members from one object onwards. The seen set is the answer and also ends the walk
// when groups form a circle. It starts with the object itself, so a group that is its own direct
// member is found too. Ids that the draft does not know are passed over.
bool Reaches(const PolicyDraft& policy, NetObjectId from, NetObjectId target) {
    std::set<NetObjectId> seen{from};
    for (std::vector<NetObjectId> open{from}; !open.empty();) {
        const NetObjectRow* object = policy.netObjects.Find(open.back());
        open.pop_back();
        if (!object) continue;
        for (const NetGroupRow& member : object->members) {
            if (seen.insert(member.objectId).second) open.push_back(member.objectId);
        }
    }
    return seen.contains(target);
}

FieldProblems CheckMembers(const PolicyDraft& policy, const NetObjectRow& object, const char* field) {
    if (object.members.empty()) return {{field, "Choose at least one station."}};
    for (const NetGroupRow& member : object.members) {
        // The walk starts at each new member and not at the object, whose members in the draft may
        // be outdated. If group 5 is to hold 7 and 7 already holds 5, the walk from 7 reaches 5.
        if (member.type == NetGroupRow::Type::Object && Reaches(policy, member.objectId, object.id)) {
            return {{field, Format("It would contain itself through %s.", Quoted(Describe(policy, member)))}};
        }
    }
    return {};
}

FieldProblems CheckUserPatterns(const NetObjectRow& object) {
    if (object.user.empty()) return {{FieldKey::kUser, "Enter a user name, or .* for every user."}};
    if (!CWildcardPattern(object.user).IsValid()) return {{FieldKey::kUser, "This is no valid pattern."}};
    // The domain may stay empty, unlike the user name, but a domain that is given must be a valid
    // pattern.
    if (object.domain.empty() || CWildcardPattern(object.domain).IsValid()) return {};
    return {{FieldKey::kUserDomain, "This is no valid pattern."}};
}

// Gives the lowest port that both ranges hold. For 80-90 and 85-100 the higher start, 85, is not
// above the lower end, 90, so 85 is shared. For 80-90 and 100-110 it is 100 against 90, so there
// is none.
std::optional<uint16_t> SharedPort(PortRange a, PortRange b) {
    const uint16_t port = std::max(a.low, b.low);
    return port <= std::min(a.high, b.high) ? std::optional(port) : std::nullopt;
}

std::string CheckPorts(const PolicyDraft& policy, const ServiceRow& service) {
    if (service.ranges.empty()) return "Enter at least one port.";
    for (auto range = service.ranges.begin(); range != service.ranges.end(); ++range) {
        // Looking only at earlier ranges tests each pair once and never a range against itself.
        for (auto earlier = service.ranges.begin(); earlier != range; ++earlier) {
            if (const auto port = SharedPort(*range, *earlier)) return Format("Port %d is listed twice.", *port);
        }
        for (const ServiceRow& other : policy.services) {
            // A port is taken only within one protocol, so services of different protocols may use
            // the same number.
            if (other.id == service.id || other.protocol != service.protocol) continue;
            for (const PortRange taken : other.ranges) {
                const auto port = SharedPort(*range, taken);
                if (port) return Format("Port %d already belongs to %s.", *port, Quoted(other.name));
            }
        }
    }
    return {};
}

// Text of blanks alone counts as empty, and so does a list without entries. A value of another
// type never does, so zero is a valid answer to a required field.
bool IsEmpty(const FieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return Trim(*text).empty();
    const auto* list = std::get_if<std::vector<std::string>>(&value);
    return list && list->empty();
}

void CheckRecipients(const ActionEMail& mail, FieldProblems& problems) {
    for (const std::string& line : *mail.recipients) {
        for (const std::string_view entry : Split(line, ",;")) {
            // An entry with a variable such as $(ClientName) is not an address yet, so its form
            // cannot be judged here.
            if (entry.find("$(") != std::string_view::npos || IsPlainMailAddress(Trim(entry))) continue;
            problems.push_back({FieldKey::Of(mail.Info(), mail.recipients.Info()),
                                Format("%s is no e-mail address.", Quoted(Trim(entry)))});
        }
    }
}

}  // namespace

FieldProblems CheckNetObject(const PolicyDraft& policy, const NetObjectRow& object) {
    if (object.type == NetObjectType::Group) return CheckMembers(policy, object, FieldKey::kMembers);
    if (object.type == NetObjectType::Negation) return CheckMembers(policy, object, FieldKey::kExcluded);
    if (object.type == NetObjectType::User) return CheckUserPatterns(object);
    return {};
}

FieldProblems CheckService(const PolicyDraft& policy, const ServiceRow& service) {
    FieldProblems problems;
    // ICMP has no ports, so such a service may leave its ranges empty.
    const std::string ports = service.protocol == IpProtocol::Icmp ? "" : CheckPorts(policy, service);
    if (!ports.empty()) problems.push_back({FieldKey::kPorts, ports});
    if (!policy.FindParser(service.parserRowId)) problems.push_back({FieldKey::kParser, "Choose how it is read."});
    return problems;
}

FieldProblems CheckAction(const ActionRow& row) {
    FieldProblems problems;
    // A row holds bare values. Only the fields of a real action know whether they apply and are
    // required.
    const Action action = row.ToAction();
    for (const auto& kind : action.Kinds()) {
        for (const Field* field : std::as_const(*kind).Fields()) {
            if (!field->Applies() || !field->Info().required || !IsEmpty(field->Value())) continue;
            problems.push_back({FieldKey::Of(kind->Info(), field->Info()), "This is needed."});
        }
    }
    if (const auto* mail = action.Get<ActionEMail>()) CheckRecipients(*mail, problems);
    return problems;
}

FieldProblems CheckUser(const PolicyDraft& policy, const UserRow& user) {
    if (user.name.empty()) return {{FieldKey::kName, "Enter the name to log on with."}};
    if (IsAdministratorName(user.name)) return {{FieldKey::kName, "This name is reserved for the administrator."}};
    // Case makes no difference, so "Guest" and "guest" are the same name.
    const bool taken = std::ranges::any_of(
        policy.users, [&](const UserRow& other) { return other.id != user.id && EqualsNoCase(other.name, user.name); });
    if (taken) return {{FieldKey::kName, "There is already a user of this name."}};
    return {};
}

void CheckSidesAndTime(const PolicyDraft& policy, NetObjectId client, NetObjectId server, const CEffeTim& time,
                       FieldProblems& problems) {
    for (const auto& [field, id] : {std::pair{FieldKey::kClient, client}, std::pair{FieldKey::kServer, server}}) {
        // The id for any station is accepted without a search in the table. Both sides are tested,
        // so client and server can each get a problem.
        if (id == kAnyStationId || policy.netObjects.Find(id)) continue;
        problems.push_back({field, "Choose from the list, or type an address, a subnet, a range or a domain."});
    }
    if (time.weekDays == 0) problems.push_back({FieldKey::kDays, "Tick at least one day."});
}

}  // namespace ql
