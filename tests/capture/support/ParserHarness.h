// Plays traffic against one parser, on the caller's thread and with real logs and tables, and shows what came of it:
//
//     ParserHarness harness;
//     harness.Use<CParserFTP>();
//     const EventId event = harness.AddEvent({.condition = Condition::User, .params = {CRuleParam::OfText("bob")}});
//     harness.Play({Server("220 Hello\r\n"), Client("USER bob\r\n")}, Cut::ByteByByte);
//     EXPECT_EQ(harness.Alerts().at(0).eventId, event);
//     EXPECT_EQ(harness.Logs().at(0).Sent(Direction::Client), "USER bob\r\n");
#pragma once

#include "actions/ActionPacket.h"
#include "actions/support/RecordedActions.h"
#include "capture/TcpSessionCounters.h"
#include "capture/session/Direction.h"
#include "capture/session/Parser.h"
#include "capture/session/tcp/ConnectionBlocker.h"
#include "driver/support/Frames.h"
#include "rules/EventTable.h"
#include "store/MyNetwork.h"
#include "store/ViolationSink.h"
#include "store/log/LogFormat.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "support/TestHome.h"

#include <mutex>
#include <random>

namespace ql::test {

/// What one side says before the other goes on.
struct Turn {
    Direction direction;
    std::string bytes;
};
using Dialogue = std::vector<Turn>;

inline Turn Client(std::string bytes) {
    return {Direction::Client, std::move(bytes)};
}
inline Turn Server(std::string bytes) {
    return {Direction::Server, std::move(bytes)};
}

/// Into which deliveries a turn is cut.
enum class Cut { Whole, ByteByByte, AtRandom };
inline constexpr std::array kAllCuts{Cut::Whole, Cut::ByteByByte, Cut::AtRandom};

/// An event for any client and server of the harness's service. It logs, and may block.
struct TestEvent {
    Condition condition = Condition::SessionEnd;
    RuleParams params{};
    uint32_t sessionTypeMask = SessionTypeMask::kAll;
    std::optional<std::string> blockWith{};  ///< the message
    NetObjectPtr client{};                   ///< null: any
};

/// One log file as it is on disk.
struct LoggedSession {
    struct Record {
        LogRecordType type;
        std::string data;
    };

    LogId id = kNoLog;
    LogId parent = kNoLog;
    std::vector<Record> records;

    /// All the fragments of one side, of any kind, joined.
    std::string Sent(Direction direction) const;
    std::vector<std::string> Of(LogRecordType type) const;
};

struct RecordedViolations : ViolationSink {
    void OnNewViolation(const SecViolRecord& record) override { records.push_back(record); }
    std::vector<SecViolRecord> records;
};

struct RecordedBlocks : ConnectionBlocker {
    struct Sent {
        EventId event;
        BlockFrames frames;
    };
    bool Block(const BlockOrder& order) override;
    std::mutex mutex;  ///< a parser's workers may block side by side
    std::vector<Sent> sent;
    bool works = true;
};

class ParserHarness {
public:
    static constexpr ServiceId kServiceId = 77;

    /// Makes the parser from the context and the further arguments, and a service for it. Call it first.
    template <class Parser, class... Arguments>
    Parser& Use(Arguments&&... arguments) {
        auto made = std::make_unique<Parser>(context, std::forward<Arguments>(arguments)...);
        Parser& result = *made;
        Use(std::move(made));
        return result;
    }
    void Use(std::unique_ptr<CParser> made);

    /// Events are tried in the order in which they were added.
    EventId AddEvent(TestEvent event = {});

    /// A whole connection from a port of its own: handshake, turns, close.
    void Play(const Dialogue& dialogue, Cut cut = Cut::Whole);
    /// The same in steps, for looking at a session while it is open.
    TcpScript Connect();
    void Say(TcpScript& connection, const Dialogue& dialogue, Cut cut = Cut::Whole);
    void Close(TcpScript& connection) { Feed(connection.Close()); }

    /// Takes the frames out of the script.
    void Feed(TcpScript& connection) { Feed(std::exchange(connection.frames, {})); }
    /// TCP or UDP frames; the end with the address of `server` is the server.
    void Feed(const Frames& frames);
    CPacket Decode(ByteView frame);
    /// Moves the clock on and closes the sessions that have timed out.
    void Wait(Duration time);

    /// The packets that run an action: one for each match.
    std::vector<ActionPacket> Alerts() const;
    /// The closing packets of the sessions that kept their logs.
    std::vector<ActionPacket> Finished() const;
    /// By rising id.
    std::vector<LoggedSession> Logs();
    bool AnyLogHolds(std::string_view text);

    Host client = At("10.0.0.1", 40000);
    Host server = At("10.0.0.2", 7000);
    TextId clientUser = 0;
    std::mt19937 random{1};

    TestHome home;
    CMyNetwork network{home.settings};
    CStationTable clients{StationSide::Client, network, home.options, home.notices};
    CStationTable servers{StationSide::Server, network, home.options, home.notices};
    CTextTable userNames{TextTableKind::UserNames};
    CTextTable miscTexts{TextTableKind::MiscTexts};
    SessionLogFolder logs{home.workspace.LogFolder(), CBlowfish("test"), home.notices};
    CEventTable events;
    RecordedActions actions;
    RecordedActions virusCheck;
    RecordedViolations violations;
    RecordedBlocks blocks;
    TcpSessionCounters tcpCounters;
    ParserContext context{
        .settings = home.settings,
        .options = home.options,
        .events = events,
        .logs = logs,
        .clients = clients,
        .servers = servers,
        .userNames = userNames,
        .miscTexts = miscTexts,
        .actions = actions,
        .virusCheck = virusCheck,
        .violations = violations,
        .notices = home.notices,
        .blocker = blocks,
        .tcpCounters = tcpCounters,
    };
    std::shared_ptr<CService> service;
    std::unique_ptr<CParser> parser;

private:
    size_t NextPieceSize(Cut cut);

    EventId m_nextEvent = 100;
};

}  // namespace ql::test
