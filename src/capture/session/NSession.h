// The base of every session: what is logged as one file, checked against the rules as one thing and reported as one
// alert. A protocol derives from CTcpSession or CUdpSession, and for its messages from this class. It decides what is
// stored (`Store`), says when a unit of its dialogue is complete (`CheckRules`), and offers its conditions
// (`GetConditionMap`). Everything here runs on the parser's thread.
#pragma once

#include "capture/session/Flow.h"
#include "capture/session/ParserContext.h"
#include "capture/session/SessionData.h"
#include "capture/session/check/ConditionMap.h"
#include "capture/session/check/RuleCheck.h"
#include "core/Records.h"

#include <memory>

namespace ql {

class Action;
struct ActionPacket;

class CNSession {
public:
    virtual ~CNSession();
    CNSession(const CNSession&) = delete;
    CNSession& operator=(const CNSession&) = delete;

    SessionId GetId() const { return m_id; }
    CNSession* GetParent() const { return m_parent; }
    ParserContext& Context() const;
    Flow& GetFlow() const { return m_flow; }
    const SessionEndpoints& Endpoints() const { return m_flow.Endpoints(); }
    const CService& GetService() const { return m_flow.Service(); }
    Seconds GetStartTime() const { return m_startTime; }
    Seconds GetEndTime() const { return m_endTime; }  ///< 0 while it is open
    const SessionData& Data() const { return m_data; }

    // Storing. Nothing reaches the log or the rules but through `Store`.

    /// Continues the newest fragment when that is open and has the same direction and kind, else starts one.
    void Store(Direction direction, std::string_view bytes, FragmentKind kind = FragmentKind::Data);
    void CompleteFragment() { m_data.Complete(); }
    /// Stores a whole fragment, such as one line.
    void StoreFragment(Direction direction, std::string_view bytes, FragmentKind kind = FragmentKind::Data);
    /// So many more bytes of the side are about to be stored. Room is made for them at once, unless memory is short.
    void ReserveRoom(Direction direction, size_t length);

    bool IsTruncated() const { return m_truncated; }
    void SetTruncated() { m_truncated = true; }

    // Checking. A match is acted on at once; when it blocks, the session ends after the current packet.

    /// Completes the newest fragment and checks those stored since the last call.
    void CheckRules();
    /// The same for a stream without units: a double-byte character that the end would cut waits for the next block.
    void SendBlockToRules();
    /// Tests the immediate conditions; the newest fragment stays open.
    void CheckImmediateRules();

    bool IsMatched() const { return m_matched; }
    bool IsGloballyViolated() const { return m_violatedBy != kNoEvent; }
    /// The session at its next check, and every later child, report this event. False when it was marked before.
    bool SetGloballyViolated(EventId event);

    // Children. The parent owns a child while it fills it; one that is dropped without `AddChild` leaves no trace.

    /// Hands over the fragments from number `first` on (see `Data().All().end`), but for those already checked.
    void MoveFragments(FragmentNumber first, CNSession& child);
    /// Links the finished child's log into this session's, and closes the child.
    void AddChild(CNSession& child);

    /// Runs the closing check, keeps or deletes the log and reports the end. Later calls do nothing, nor does `Store`.
    void CloseData();
    bool IsOpen() const { return m_open; }

    // The active sessions window.

    /// Lists the session, or lists it again. A class that is to be listed calls this in its constructor.
    void PostNewSession();
    void OnCommand(SessionCommand command);

protected:
    explicit CNSession(Flow& flow);
    /// For a child; the parent outlives it.
    explicit CNSession(CNSession* parent);

    /// The bit that a rule's mask must have to apply to this session.
    virtual uint32_t GetSessionType() const { return SessionTypeMask::kProtocolSession; }
    virtual const ConditionMap& GetConditionMap() const;
    /// Sets the protocol's values, once, when the session is first reported.
    virtual void FillRulePacket(CRulePacket& /*packet*/) {}
    /// Amends the standard alert, which is of type Other and has the addresses, times, counts and the packet's values.
    virtual void FillActionPacket(ActionPacket& /*alert*/) {}
    /// The session's content goes to the virus check at its end, matched or not.
    virtual bool NeedsVirusCheck() const { return false; }
    /// Comes before the closing check; the session may still store what it held back.
    virtual void OnClose() {}

    /// Cuts the conversation off because of the event.
    virtual void BlockSession(EventId /*event*/, std::string_view /*message*/) {}
    virtual bool KillSession() { return false; }
    virtual void ShowSession();
    /// A way to show the session that leaves its fragments where they are.
    void PostDataDump();

    /// Writes all that is stored to the log, in a record of its own, and frees it. For a session whose checks cover
    /// all its data, which they then read back.
    void WriteOn();

    bool MatchSessionEnd(CRulePacket& packet, const RuleParams& params);

private:
    // NSession.cpp
    void WriteToSessionFile();
    bool CreateSessionFile();
    bool CreateChildSessionFile();
    bool WriteHeaderRecord();
    void PageOut();
    void EndSession();
    void TraceLogFailure(std::string_view line) const;

    // SessionRules.cpp
    void InheritViolation();
    void Check(CheckKind kind);
    const CQZEvent* FindEvent(CRulePacket& packet);
    bool DispatchCondition(const ConditionMapEntry& entry, const CRule& rule, CRulePacket& packet);
    void OnEventMatched(const CQZEvent& event, CRulePacket& packet);
    void PrepareAlert(CRulePacket& packet, EventId event);
    void PostAlert();
    bool LogSession();

    // ActiveSessions.cpp
    void PostSessionEnd();

    Flow& m_flow;
    CNSession* const m_parent = nullptr;
    const SessionId m_id;
    const Seconds m_startTime = Clock::Now();
    Seconds m_lastActivity = m_startTime;
    Seconds m_endTime = 0;
    SessionData m_data;

    std::unique_ptr<RuleCheck> m_ruleCheck;  ///< made by the first check, which most sessions meet only at their end
    FragmentNumber m_checkedEnd = 0;
    EventId m_violatedBy = kNoEvent;
    std::unique_ptr<ActionPacket> m_alert;  ///< a session that has one keeps its log

    bool m_open = true;
    bool m_truncated = false;
    bool m_matched = false;
    bool m_decided = false;  ///< matched, violated or logged on request: the rules have nothing more to say
    bool m_listed = false;
};

/// The handler that calls a function `bool (const SessionData&, FragmentRange, const RuleParams&)`.
template <auto Search>
inline constexpr ConditionHandler kSearch = [](CNSession& session, CRulePacket& packet, const RuleParams& params) {
    return Search(session.Data(), packet.range, params);
};

/// For `FillActionPacket`: makes the alert one of a protocol with a type of its own. `wholeDialogue` marks the log of
/// a mail or news connection, as against that of one of its messages.
void SetSessionType(ActionPacket& alert, SessionType type, bool wholeDialogue = false);

}  // namespace ql
