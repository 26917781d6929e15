// The rows of NetObjects and NetGroups.
#include <unordered_map>

#include "core/Trace.h"
#include "rules/db/Columns.h"
#include "rules/db/PolicyRows.h"
#include "store/tables/LoginUserTable.h"

namespace ql {
namespace {

constexpr ByteColumns kSecondAddress{.first = 5};
constexpr std::string_view kDomainLogons = "NTPDC";
constexpr std::string_view kRemoteLogons = "NTRAS";

std::optional<LogonKind> ReadLogonKind(std::string_view text) {
    if (text == kDomainLogons) return LogonKind::DomainController;
    if (text == kRemoteLogons) return LogonKind::RemoteAccess;
    return std::nullopt;
}

std::string_view LogonKindText(std::optional<LogonKind> kind) {
    if (!kind) return "";
    return kind == LogonKind::DomainController ? kDomainLogons : kRemoteLogons;
}

void ReadValues(NetObjectRow& object, const Rows& rows) {
    switch (object.type) {
        case NetObjectType::Subnet:
        case NetObjectType::Range:
            object.maskOrLast = ReadAddress(rows, kSecondAddress);
            [[fallthrough]];
        case NetObjectType::Address:
            object.address = ReadAddress(rows);
            break;
        case NetObjectType::Mac:
            object.mac = ReadMac(rows);
            break;
        case NetObjectType::User:
            object.user = rows.Text("User");
            object.logonKind = ReadLogonKind(rows.Text("AuthType"));
            [[fallthrough]];
        case NetObjectType::Domain:
            object.domain = rows.Text("Domain");
            break;
        default:
            break;
    }
}

std::optional<NetGroupRow> ReadMember(const Rows& rows) {
    using enum NetGroupRow::Type;
    const int64_t type = rows.Int64("Type");
    if (type == static_cast<int64_t>(Address)) return NetGroupRow{.type = Address, .address = ReadAddress(rows)};
    if (type == static_cast<int64_t>(Mac)) return NetGroupRow{.type = Mac, .mac = ReadMac(rows)};
    if (type == static_cast<int64_t>(Object)) return NetGroupRow{.type = Object, .objectId = rows.Int("NetObjectId")};
    TraceWrite("Invalid NetGroup Type:%d\r\n", type);
    return std::nullopt;
}

std::unordered_map<NetObjectId, std::vector<NetGroupRow>> ReadMembers(const Database& database) {
    std::unordered_map<NetObjectId, std::vector<NetGroupRow>> members;
    for (Rows rows = ReadTable(database, "NetGroups", "rowid"); rows.Next();) {
        if (const auto member = ReadMember(rows)) members[rows.Int("GroupId")].push_back(*member);
    }
    return members;
}

void WriteMember(Database& database, NetObjectId owner, const NetGroupRow& member) {
    Columns columns{{"GroupId", owner}, {"Type", member.type}};
    if (member.type == NetGroupRow::Type::Address) AddBytes(columns, member.address.bytes);
    if (member.type == NetGroupRow::Type::Mac) AddBytes(columns, member.mac.bytes);
    if (member.type == NetGroupRow::Type::Object) columns.push_back({"NetObjectId", member.objectId});
    InsertRow(database, "NetGroups", columns);
}

}  // namespace

std::vector<NetObjectRow> ReadNetObjects(const Database& database) {
    auto members = ReadMembers(database);
    std::vector<NetObjectRow> objects;
    for (Rows rows = ReadTable(database, "NetObjects"); rows.Next();) {
        const int64_t type = rows.Int64("Type");
        if (type < 0 || type > static_cast<int64_t>(NetObjectType::User)) {
            TraceWrite("Invalid NetObject Type:%d\r\n", type);
            continue;
        }
        NetObjectRow object{.id = rows.Int("Id"),
                            .name = rows.Text("Name"),
                            .type = static_cast<NetObjectType>(type),
                            .deleted = rows.Bool("Deleted")};
        ReadValues(object, rows);
        if (object.type == NetObjectType::Group || object.type == NetObjectType::Negation) {
            object.members = std::move(members[object.id]);
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

void NetObjectRow::WriteToDB(Database& database) {
    Columns columns{
        {"Name", name},      {"Type", type}, {"Domain", domain}, {"User", user}, {"AuthType", LogonKindText(logonKind)},
        {"Deleted", deleted}};
    if (type == NetObjectType::Mac) {
        AddBytes(columns, mac.bytes);
    } else {
        AddBytes(columns, address.bytes);
        AddBytes(columns, maskOrLast.bytes, kSecondAddress);
    }
    SaveRow(database, "NetObjects", id, columns);
    DeleteRows(database, "NetGroups", "GroupId", id);
    for (const NetGroupRow& member : members) WriteMember(database, id, member);
}

}  // namespace ql
