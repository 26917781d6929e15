// The security violations of the workspace: repeats of one activity are merged into a row, and marked rows swallow
// their activity for good.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "core/Records.h"
#include "core/SavedTable.h"
#include "store/Changes.h"
#include "store/ViolationSink.h"

namespace ql {

class CStationTable;
class DumpBatch;
class Options;

/// Names a row for as long as it is listed.
using ViolationRowId = uint64_t;

struct ViolationRow {
    ViolationRowId id = 0;
    SecViolRecord record;
};

/// Locks itself.
class ViolationList final : public SavedTable, public ViolationSink {
public:
    /// Beyond this, a flood pushes out the oldest unmarked rows of the commonest kind.
    static constexpr size_t kMaxRows = 150'000;

    explicit ViolationList(const Options& options);
    ~ViolationList() override;

    /// Before any violation is added. It raises the alert of a new row, and is called outside the list's lock.
    void SetAlertRaiser(std::function<void(const SecViolRecord&)> raise) { m_raiseAlert = std::move(raise); }

    void OnNewViolation(const SecViolRecord& reported) override;

    void SetIgnoreMode(std::span<const ViolationRowId> ids, IgnoreMode mode);
    void Delete(std::span<const ViolationRowId> ids);
    /// Unmarked rows that were first detected at least that many whole days ago; all of them for negative days.
    void DeleteOlderThan(int days);
    void DeleteUnmarked() { DeleteOlderThan(-1); }

    /// The id up to which rows are no news: they were loaded, or a window has shown them.
    std::atomic<uint64_t>& NewestSeen() { return m_newestSeen; }

    size_t Count() const;
    RevisionNumber Revision() const;
    Changes<ViolationRow> ChangesSince(RevisionNumber seen) const;

    /// The order in which the window shows the rows, which the file keeps; rows that it does not name follow in the
    /// order of their arrival, and without it all do.
    void SetDisplayOrder(std::vector<ViolationRowId> order);
    /// The file that a new workspace starts with: only the marked rows.
    ByteBuffer SaveMarked() const;
    /// For a snapshot of the statistics: each row with its times, the newest first.
    void AppendToDump(DumpBatch& batch, const CStationTable& clients, const CStationTable& servers) const;

    /// Loading keeps the marked rows that are already listed.
    std::string_view FileName() const override { return "SVView.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Salvage() override;
    KeptRows Kept() const override;
    void Clear() override;

private:
    class Rows;

    bool MergeOrAdd(const SecViolRecord& record);
    /// Takes the place of the unmarked rows.
    void Append(const std::vector<SecViolRecord>& records);
    void MakeRoom();
    void DeleteIf(const std::function<bool(const ViolationRow&)>& doomed);
    ByteBuffer SaveRows(bool onlyMarked) const;

    const Options& m_options;
    std::function<void(const SecViolRecord&)> m_raiseAlert;

    mutable std::mutex m_mutex;
    std::unique_ptr<Rows> m_rows;
    std::vector<ViolationRowId> m_displayOrder;
    std::vector<SecViolRecord> m_salvaged;  ///< the whole records before the damage that the last `Load` found
    size_t m_limit = kMaxRows;
    RevisionCounter m_revision;
    std::atomic<uint64_t> m_newestSeen = 0;
};

}  // namespace ql
