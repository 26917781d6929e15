// The one interface behind which every kind of action stands, and the table of all kinds.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "actions/Field.h"

namespace ql {

class Alert;
class Options;
struct ActionStorage;

using ActionId = int32_t;

// The bits of column ActionType.
enum class ActionKind : uint32_t {
    Log = 0x1,
    Block = 0x2,
    Message = 0x4,
    EventLog = 0x8,
    Run = 0x10,
    EMail = 0x20,
    Fax = 0x40,
    Sound = 0x80,
    AppendFile = 0x100,
    SnmpTrap = 0x200,
    Pager = 0x400,
    Opsec = 0x800,
    ExportLog = 0x1000,
    UserDefined = 0x2000,
    DefineBlocker = 0x4000,
    Telemate = 0x8000,
    Syslog = 0x10000,
    WebTrends = 0x20000,
    ArchiveLog = 0x40000,
    Router = 0x80000,
    NtMessage = 0x100000,
    Grollemvinder = 0x200000,
};

struct KindInfo {
    ActionKind kind;
    std::string_view label;
    std::string_view table = {};  // empty: the kind has no parameters of its own
    bool overNetwork = false;     // its work is traffic that the monitor itself may see
};

// A kind's fields are set before its action is shared and only read afterwards. Execute, OnTimer and Stop are
// called on the executer's thread alone, and must not wait for the network or for another process.
class ActionType {
public:
    ActionType(const ActionType&) = delete;
    ActionType& operator=(const ActionType&) = delete;
    virtual ~ActionType() = default;

    const KindInfo& Info() const { return m_info; }
    std::span<Field* const> Fields() { return m_fields; }
    std::span<const Field* const> Fields() const { return {m_fields.data(), m_fields.size()}; }
    std::unique_ptr<ActionType> Clone() const;

    // A missing row leaves the defaults. Both throw Error.
    void LoadFromDB(const ActionStorage& storage, ActionId id);
    void SaveToDB(const ActionStorage& storage, ActionId id) const;  // replaces what the action had saved

    // Throws Error, with the reason, when it cannot do its work for this alert.
    virtual void Execute(const Alert&) {}
    virtual std::optional<std::chrono::milliseconds> GetTimerPeriod(const Options&) const { return {}; }
    virtual void OnTimer() {}
    virtual void Stop() {}

protected:
    explicit ActionType(const KindInfo& info) : m_info(info) {}

private:
    friend class Field;

    const KindInfo& m_info;
    std::vector<Field*> m_fields;
};

// All kinds, by rising bit.
std::span<const KindInfo> AllActionKinds();
// A kind with its default values.
std::unique_ptr<ActionType> MakeActionType(ActionKind kind);

}  // namespace ql
