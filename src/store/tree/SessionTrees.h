// The trees of logged and of blocked sessions, and the copies of both that a restricted user sees.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "store/tree/TreeMDB.h"

namespace ql {

class CStationTable;
class SessionLogFolder;

class SessionTrees {
public:
    using RecordFilter = std::function<bool(const EventRecord&)>;
    using RecordReader = std::function<void(const EventRecord&)>;
    using EventFilter = std::function<bool(EventId)>;

    /// `acceptsBlock` says which blocked sessions are listed (see IncludedStations); without it all are.
    /// Every store lists the sessions of a log that `logs` could not write without it.
    explicit SessionTrees(SessionLogFolder& logs, RecordFilter acceptsBlock = {});
    ~SessionTrees();
    SessionTrees(const SessionTrees&) = delete;
    SessionTrees& operator=(const SessionTrees&) = delete;

    /// The main stores, which hold everything and are saved.
    CTreeMDB& Sessions() { return *m_main.sessions; }
    CTreeMDB& Blocks() { return *m_main.blocks; }
    /// What the windows show: the restricted user's copy while there is one, else the main store.
    std::shared_ptr<CTreeMDB> Visible(TreeKind kind) const;

    void StartThreads();
    /// Files what is queued first.
    void StopThreads();
    void Flush();
    void Clear();

    /// Hands the record of a logged or blocked session to every store that should list it. `flags` are TreeFlag bits.
    void AddToDBQueue(bool blocked, const EventRecord& record, uint8_t flags);
    /// `reader` sees every logged record, on the caller's thread: the way in for the e-mail address table.
    void SetLoggedRecordReader(RecordReader reader);
    /// Ends the open leaf of an active session that is over.
    void MarkEnded(const SessionViewItem& session);

    /// Makes the user's copies from the sessions whose event `isPermitted` allows, and keeps them up to date.
    /// The filter is called on other threads, so it should own its list. Call again after loading the main stores.
    void RestrictTo(EventFilter isPermitted);
    void LiftRestriction();

private:
    struct StorePair {
        std::shared_ptr<CTreeMDB> sessions;
        std::shared_ptr<CTreeMDB> blocks;

        const std::shared_ptr<CTreeMDB>& Of(TreeKind kind) const {
            return kind == TreeKind::Blocks ? blocks : sessions;
        }
    };

    StorePair MakeStores() const;
    void ForEachStore(const std::function<void(CTreeMDB&)>& work);

    SessionLogFolder& m_logs;
    const RecordFilter m_acceptsBlock;
    const StorePair m_main;

    /// Held while a record is queued, so that a log-on neither misses it nor gets it twice.
    mutable std::mutex m_mutex;
    StorePair m_user;
    EventFilter m_isPermitted;
    RecordReader m_readLogged;
};

/// Accepts a record whose server, and client if it has one, the network definition includes.
SessionTrees::RecordFilter IncludedStations(const CStationTable& clients, const CStationTable& servers);

}  // namespace ql
