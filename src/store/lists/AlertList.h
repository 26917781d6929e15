// Every alert message of the workspace, kept with or without a window.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Ids.h"
#include "core/SavedTable.h"
#include "platform/Clock.h"
#include "store/Changes.h"

namespace ql {

class CRegProfile;

using AlertId = uint32_t;

enum class AlertSource { RuleEvent, SuspiciousActivity, System };

struct AlertTextRequest {
    AlertSource source = AlertSource::RuleEvent;
    EventId eventId = 0;  ///< only of a rule event
    std::string actionName;
    std::string message;
};

struct AlertItem {
    AlertId id = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    EventId eventId = 0;  ///< 0 for suspicious-activity and system alerts
    Seconds time = 0;
    std::string ruleName;
    std::string actionName;
    std::string message;

    bool operator==(const AlertItem&) const = default;
};

/// The byte form of one alert, as the file and the console keep it.
ByteBuffer AlertRecord(const AlertItem& alert);

/// Told outside the list's lock, on the thread that changed the list.
struct AlertListener {
    std::function<void(const AlertItem&)> added;
    std::function<void(std::span<const AlertId>)> deleted;
    std::function<void()> emptied;
};

/// Locks itself.
class AlertList final : public SavedTable {
public:
    using RuleNameLookup = std::function<std::string(EventId)>;
    using EventFilter = std::function<bool(EventId)>;

    /// Only a flood gets this far. The oldest tenth then goes, all of the commonest action.
    static constexpr size_t kMaxRows = 150'000;

    explicit AlertList(CRegProfile& settings);

    /// Before any alert is added. It is called outside the list's lock.
    void SetRuleNameLookup(RuleNameLookup lookup) { m_ruleName = std::move(lookup); }
    /// Before any alert is added, like the lookup.
    void SetListener(AlertListener listener) { m_listener = std::move(listener); }

    AlertId AddAlert(AlertTextRequest request);

    /// These answer how many went. The age is in whole days; `mayDelete` spares what the user may not see.
    size_t Delete(std::span<const AlertId> ids);
    size_t DeleteOlderThan(int days, const EventFilter& mayDelete = {});

    /// The id up to which alerts are no news: they were loaded, or a window has shown them.
    std::atomic<uint64_t>& NewestSeen() { return m_newestSeen; }

    size_t Count() const;
    RevisionNumber Revision() const;
    Changes<AlertItem> ChangesSince(RevisionNumber seen) const;

    std::string_view FileName() const override { return "AlView.dat"; }
    /// Also stores the last alert id in the settings.
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    /// Keeps the alerts that stand before the damaged record.
    void Salvage() override;
    void Clear() override;
    KeptRows Kept() const override { return {Count(), "alert", "alerts"}; }

private:
    struct Row {
        AlertItem values;
        RevisionNumber revision = 0;
    };

    /// Takes the rows, and an id above theirs for the next alert.
    void Replace(std::vector<Row> rows);
    void MakeRoom();
    /// The ids that went.
    std::vector<AlertId> DeleteIf(const std::function<bool(const AlertItem&)>& doomed);

    CRegProfile& m_settings;
    RuleNameLookup m_ruleName;
    AlertListener m_listener;

    mutable std::mutex m_mutex;
    std::vector<Row> m_rows;
    std::optional<std::vector<Row>> m_salvaged;  ///< the whole records before the damage that the last `Load` found
    AlertId m_lastId = 0;
    RevisionCounter m_revision;
    std::atomic<uint64_t> m_newestSeen = 0;
};

}  // namespace ql
