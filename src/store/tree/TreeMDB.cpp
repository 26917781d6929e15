#include "store/tree/TreeMDB.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Trace.h"
#include "platform/Error.h"
#include "store/tree/TreeFile.h"
#include "store/tree/TreeWatch.h"

namespace ql {
namespace {

/// Long work lets go of the tree after this many sessions, so that a window never waits long.
constexpr size_t kSlice = 512;
constexpr auto kPauseBetweenSlices = std::chrono::microseconds(20);

}  // namespace

CTreeMDB::CTreeMDB(TreeKind kind, LogDeleter deleteLog)
    : m_kind(kind), m_deleteLog(std::move(deleteLog)), m_tree(kind) {
    Clear();
}

void CTreeMDB::StartThread() {
    if (m_worker.Running()) return;
    m_worker = ql::StartThread(m_kind == TreeKind::Sessions ? "sessions tree" : "blocks tree",
                               [this](const std::stop_token& stop) { Run(stop); });
}

void CTreeMDB::StopThread() {
    m_worker.Stop();
    Flush();
}

void CTreeMDB::Run(const std::stop_token& stop) {
    TraceWrite("MDB-%d thread started. ID = %x\r\n", m_kind, gettid());
    while (!stop.stop_requested()) {
        Flush();
        LetWorkGather();
        m_queued.Wait(kForever, stop);
    }
}

void CTreeMDB::QueueSession(const EventRecord& record, uint8_t flags) {
    std::unique_lock lock(m_queueMutex);
    m_queue.push_back({record, flags});
    const bool wasEmpty = m_queue.size() == 1;
    lock.unlock();
    if (wasEmpty) m_queued.Set();
}

void CTreeMDB::Flush() {
    std::scoped_lock filing(m_filingMutex);
    std::vector<QueuedRecord> batch;
    {
        std::scoped_lock lock(m_queueMutex);
        batch.swap(m_queue);
    }
    for (std::span<const QueuedRecord> rest = batch; !rest.empty();) {
        const auto slice = rest.first(std::min(rest.size(), kSlice));
        {
            const auto lock = LockForChange();
            for (const QueuedRecord& queued : slice) File(queued);
        }
        rest = rest.subspan(slice.size());
        // A mutex is not fair: without a pause, a waiting reader would not get in before the batch ends.
        if (!rest.empty()) std::this_thread::sleep_for(kPauseBetweenSlices);
    }
}

void CTreeMDB::ForgetLog(LogId log) {
    std::unique_lock lock(m_queueMutex);
    m_queue.push_back({.record = {.logId = log}, .forgetsLog = true});
    const bool wasEmpty = m_queue.size() == 1;
    lock.unlock();
    if (wasEmpty) m_queued.Set();
}

// The queue keeps the order of filing and forgetting, so a record queued after its log was forgotten never names it.
void CTreeMDB::File(const QueuedRecord& queued) {
    if (!queued.forgetsLog) {
        NoteFiling(m_tree.FileRecord(WithoutForgottenLog(queued.record), queued.flags));
    } else if (m_kind == TreeKind::Sessions) {
        m_forgottenLogs.insert(queued.record.logId);
        m_tree.ForgetLog(queued.record.logId);
    }
}

EventRecord CTreeMDB::WithoutForgottenLog(EventRecord record) const {
    if (m_forgottenLogs.contains(record.logId)) record.logId = kNoLog;
    return record;
}

bool CTreeMDB::InsertRecord(const EventRecord& record, uint8_t flags) {
    const auto lock = LockForChange();
    return NoteFiling(m_tree.InsertRecord(WithoutForgottenLog(record), flags));
}

bool CTreeMDB::NoteFiling(bool filed) {
    if (!filed && !std::exchange(m_isFull, true))
        TraceWrite("MDB-%d is full: new sessions are not listed until old ones are deleted.\r\n", m_kind);
    return filed;
}

void CTreeMDB::CopyTo(CTreeMDB& target, const LeafFilter& wanted) {
    Flush();
    std::vector<QueuedRecord> copies;
    {
        std::scoped_lock lock(m_treeMutex);
        for (const NodeOffset leaf : m_tree.LeavesByAge()) {
            const NodeValues& values = m_tree.Block()[leaf].values;
            if (wanted(values)) copies.push_back({m_tree.RecordOf(leaf), values.flags});
        }
    }
    for (const QueuedRecord& copy : copies) target.InsertRecord(copy.record, copy.flags);
}

bool CTreeMDB::MarkEnded(const EventRecord& session) {
    const auto lock = LockForChange();
    return m_tree.MarkEnded(session, static_cast<int32_t>(Clock::Now()));
}

std::string_view CTreeMDB::FileName() const {
    return m_kind == TreeKind::Sessions ? "Sessions.dat" : "Blocks.dat";
}

ByteBuffer CTreeMDB::Save() const {
    // Filing changes where the records are, not what the store holds.
    const_cast<CTreeMDB*>(this)->Flush();
    std::unique_lock lock(m_changeMutex);
    const size_t size = TreeFileSize(m_tree.Block());
    lock.unlock();

    // Touching fresh memory takes far longer than the copy, so it is done before the lock, with room for newcomers.
    ByteBuffer file(size + size / 8);
    file.clear();
    lock.lock();
    WriteTreeFile(m_tree.Block(), file);
    return file;
}

bool CTreeMDB::Load(ByteView file) {
    try {
        Replace(ReadTreeFile(m_kind, file));
        return true;
    } catch (const Error& error) {
        TraceWrite("CTreeMDB::Load - %s: %s.\r\n", FileName(), error.what());
        return false;
    }
}

LoadResult CTreeMDB::LoadFile(const Path& path) {
    ql::File file = ql::File::Open(path, ql::File::Mode::Read);
    if (!file && errno == ENOENT) return LoadResult::Missing;
    try {
        if (!file) throw std::system_error(errno, std::generic_category());
        Replace(OpenTreeFile(m_kind, std::move(file)));
        return LoadResult::Loaded;
    } catch (const std::system_error& error) {
        errno = error.code().value();
        throw FileError("read", path);
    } catch (const Error& error) {
        TraceWrite("CTreeMDB::Load - %s: %s.\r\n", FileName(), error.what());
        return LoadResult::Damaged;
    }
}

bool CTreeMDB::IsSavedIn(const Path& file) const {
    const_cast<CTreeMDB*>(this)->Flush();
    std::scoped_lock lock(m_changeMutex);
    return m_tree.Block().IsSavedIn(file);
}

void CTreeMDB::Clear() {
    std::scoped_lock filing(m_filingMutex);
    {
        std::scoped_lock lock(m_queueMutex);
        m_queue.clear();
    }
    Replace(SessionTree(m_kind));
}

void CTreeMDB::Replace(SessionTree tree) {
    tree.SetListener([this](NodeChange what, NodeOffset node, Ordering ordering) {
        ++m_revision;
        for (TreeWatch* watch : m_watches)
            if (watch->m_ordering == ordering) watch->Note(m_tree.Block(), what, node);
    });
    const auto lock = LockForChange();
    std::swap(m_tree, tree);  // the old nodes are freed after the lock is released
    m_forgottenLogs.clear();
    m_isFull = false;
    ++m_revision;
    for (TreeWatch* watch : m_watches) watch->Reset();
}

}  // namespace ql
