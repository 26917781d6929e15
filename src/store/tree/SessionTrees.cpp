#include "store/tree/SessionTrees.h"

#include <new>
#include <utility>

#include "core/Trace.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/StationTable.h"
#include "store/tree/LogFiles.h"

namespace ql {

SessionTrees::SessionTrees(SessionLogFolder& logs, RecordFilter acceptsBlock)
    : m_logs(logs), m_acceptsBlock(std::move(acceptsBlock)), m_main(MakeStores()) {
    m_logs.SetLostLogListener([this](LogId log) {
        ForEachStore([log](CTreeMDB& store) {
            if (store.Kind() == TreeKind::Sessions) store.ForgetLog(log);
        });
    });
}

SessionTrees::~SessionTrees() {
    m_logs.SetLostLogListener({});
}

SessionTrees::StorePair SessionTrees::MakeStores() const {
    const auto deleteLog = [&logs = m_logs](LogId id, TreeCode code) { return DeleteSessionLog(logs, id, code); };
    return {std::make_shared<CTreeMDB>(TreeKind::Sessions, deleteLog), std::make_shared<CTreeMDB>(TreeKind::Blocks)};
}

std::shared_ptr<CTreeMDB> SessionTrees::Visible(TreeKind kind) const {
    const std::scoped_lock lock(m_mutex);
    return m_user.Of(kind) ? m_user.Of(kind) : m_main.Of(kind);
}

void SessionTrees::ForEachStore(const std::function<void(CTreeMDB&)>& work) {
    std::unique_lock lock(m_mutex);
    const StorePair user = m_user;
    lock.unlock();
    for (const auto& store : {m_main.sessions, m_main.blocks, user.sessions, user.blocks})
        if (store) work(*store);
}

void SessionTrees::StartThreads() {
    ForEachStore(&CTreeMDB::StartThread);
}

void SessionTrees::StopThreads() {
    ForEachStore(&CTreeMDB::StopThread);
}

void SessionTrees::Flush() {
    ForEachStore(&CTreeMDB::Flush);
}

void SessionTrees::Clear() {
    ForEachStore(&CTreeMDB::Clear);
}

void SessionTrees::AddToDBQueue(bool blocked, const EventRecord& record, uint8_t flags) {
    if (blocked && m_acceptsBlock && !m_acceptsBlock(record)) return;
    const TreeKind kind = blocked ? TreeKind::Blocks : TreeKind::Sessions;
    const std::scoped_lock lock(m_mutex);
    if (!blocked && m_readLogged) m_readLogged(record);
    if (m_user.Of(kind) && m_isPermitted(record.eventId)) {
        // The user's copy may be lost, the record itself not.
        try {
            m_user.Of(kind)->QueueSession(record, flags);
        } catch (const std::bad_alloc&) {
            TraceWrite("AddToDBQueue: malloc failed\r\n");
        }
    }
    m_main.Of(kind)->QueueSession(record, flags);
}

void SessionTrees::SetLoggedRecordReader(RecordReader reader) {
    const std::scoped_lock lock(m_mutex);
    m_readLogged = std::move(reader);
}

void SessionTrees::MarkEnded(const SessionViewItem& session) {
    const EventRecord record{
        .sessionType = session.sessionType,
        .client = session.clientStation,
        .server = session.serverStation,
        .startTime = static_cast<int32_t>(session.startTime),
        .serviceOrActivity = session.sessionType == SessionType::Other ? session.otherServiceId : 0};
    ForEachStore([&](CTreeMDB& store) { store.MarkEnded(record); });
}

void SessionTrees::RestrictTo(EventFilter isPermitted) {
    StorePair user = MakeStores();
    const std::scoped_lock lock(m_mutex);
    for (const TreeKind kind : {TreeKind::Sessions, TreeKind::Blocks}) {
        m_main.Of(kind)->CopyTo(*user.Of(kind), [&](const NodeValues& leaf) { return isPermitted(leaf.Event()); });
        user.Of(kind)->StartThread();
    }
    std::swap(m_user, user);
    m_isPermitted = std::move(isPermitted);
}

void SessionTrees::LiftRestriction() {
    StorePair user;  // taken down after the lock is released
    const std::scoped_lock lock(m_mutex);
    std::swap(m_user, user);
    m_isPermitted = {};
}

SessionTrees::RecordFilter IncludedStations(const CStationTable& clients, const CStationTable& servers) {
    return [&clients, &servers](const EventRecord& record) {
        return (record.client == kNoStation || clients.IsStationIncluded(record.client)) &&
               record.server != kNoStation && servers.IsStationIncluded(record.server);
    };
}

}  // namespace ql
