// Who is logged on at which client station, and how much traffic each user has caused.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/Ids.h"
#include "core/SavedTable.h"
#include "store/Changes.h"
#include "store/tables/Traffic.h"

namespace ql {

class CTextTable;
class DumpBatch;

enum class LogonKind : uint8_t {
    DomainController = 2,  ///< also users sniffed from the wire
    RemoteAccess = 3,
};

struct LoginUser {
    TextId user = kNoText;  ///< in the user-name table
    LogonKind kind = LogonKind::DomainController;

    auto operator<=>(const LoginUser&) const = default;
};

/// A user has one row for each kind of logon.
struct LoginUserRow {
    LoginUser login;
    TrafficAmounts amounts{};
};

/// Locks itself.
class CLoginUserTable final : public SavedTable {
public:
    static constexpr int32_t kNoLink = -1;

    /// A user of -1 is a logoff. The station's link is forgotten.
    void SetUser(StationId station, TextId user, LogonKind kind);
    /// Whoever is logged on there, by either kind.
    std::optional<LoginUser> FindUser(StationId station) const {
        return m_hasEntries.load(std::memory_order_acquire) ? FindEntry(station) : std::nullopt;
    }
    /// -1 unless somebody is logged on there by this kind.
    TextId FindUser(StationId station, LogonKind kind) const;
    /// Every station at which somebody is logged on.
    std::map<StationId, LoginUser> Logons() const;

    /// The SMB user id under which the station's domain user was seen. Only the first one is kept.
    int32_t GetLink(StationId station) const;
    void SetLink(StationId station, int32_t link);

    void AddValue(LoginUser login, SessionType category, double amount);
    /// For every packet: counts it for whoever is logged on at the station.
    void AddStationValue(StationId station, SessionType category, double amount) {
        if (m_hasEntries.load(std::memory_order_acquire)) AddEntryValue(station, category, amount);
    }

    TrafficAmounts GetTotals() const;
    RevisionNumber Revision() const;
    Changes<LoginUserRow> ChangesSince(RevisionNumber seen) const;
    void ResetCounters();

    /// Appends this table's part of a statistics frame: a running total of each user's traffic by protocol, and the
    /// names of the users that have any.
    void WriteFrame(DumpBatch& batch, uint32_t now, bool otherProtocols, const CTextTable& userNames);

    std::string_view FileName() const override { return "LoginUsr.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;

private:
    struct Entry {
        LoginUser login;
        int32_t link = kNoLink;
    };
    struct Row {
        LoginUserRow values;
        uint32_t changeFlags = 0;
        RevisionNumber revision = 0;
    };
    struct Content {
        std::unordered_map<StationId, Entry> entries;
        std::vector<Row> rows;
        std::map<LoginUser, size_t> rowIndex;
        TrafficAmounts totals = kNoTraffic;
    };

    // The two questions of every frame, once the flag says that anybody may be known.
    std::optional<LoginUser> FindEntry(StationId station) const;
    void AddEntryValue(StationId station, SessionType category, double amount);
    static void WriteEntries(ByteWriter& out, const Content& content);
    static void WriteRows(ByteWriter& out, const Content& content);
    static bool ReadEntries(ByteReader& in, uint32_t version, size_t count, Content& content);
    static bool ReadRows(ByteReader& in, uint32_t version, size_t count, Content& content);
    void Replace(Content content);
    void Count(LoginUser login, SessionType category, double amount);

    mutable std::mutex m_mutex;
    Content m_content;
    // Whether any station has an entry; the analyzer asks for every frame, and mostly nobody is known. Apart from
    // the lock's cache line, which other threads write.
    alignas(64) std::atomic<bool> m_hasEntries = false;
    bool m_usersRestart = true;
    int m_framesUntilSteady = 2;  ///< the first frames of a run tell no continuity
    RevisionCounter m_revision;
};

}  // namespace ql
