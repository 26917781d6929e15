// A grabber with the real driver, rules and tables behind it, fed from capture files.
#pragma once

#include "actions/support/RecordedActions.h"
#include "capture/Grabber.h"
#include "capture/TcpSessionCounters.h"
#include "capture/names/StationUsers.h"
#include "driver/support/Frames.h"
#include "rules/support/TestRules.h"
#include "store/ViolationSink.h"
#include "store/activity/StatTree.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/OtherServicesTable.h"
#include "store/tables/TextTable.h"
#include "store/tree/SessionTrees.h"

namespace ql::test {

/// The record that the driver delivers for an untagged Ethernet frame which is to be parsed.
inline CaptureRecord RecordOf(const ByteBuffer& frame) {
    return {.linkHeader = ByteView(frame).first(kEthernetHeaderSize), .datagram = DatagramOf(frame)};
}

struct CaptureRig : private ViolationSink {
    /// A packet that was handed to a parser; its views are gone.
    struct Posted {
        ParserId parser;
        CPacket packet;
        std::string payload;
    };

    CaptureRig();

    /// Loads the rules and opens a capture file of the frames.
    void Open(const Frames& frames);
    /// Lets the file be read, and waits until the driver has delivered all of it.
    void ReadToEnd();
    /// A whole tracing, with a dispatcher in place of the analyzer.
    std::vector<Posted> Replay(const Frames& frames, const std::function<void()>& whenOpen = {});
    /// The same on a live interface, out of which the frames are sent.
    std::vector<Posted> ReplayLive(const std::string& interfaceName, const Frames& frames);

    /// Who is logged on at the client; empty for nobody.
    std::string UserAt(const Host& client) const;

    TestHome home;
    TestRules policy{home};
    CTextTable userNames{TextTableKind::UserNames};
    CTextTable miscTexts{TextTableKind::MiscTexts};
    CLoginUserTable loginUsers;
    COtherServicesTable otherServices;
    CStatTree recentActivity;
    SessionLogFolder logs{home.workspace.LogFolder(), CBlowfish("test"), home.notices};
    SessionTrees trees{logs};
    RecordedActions actions;
    std::vector<SecViolRecord> violations;
    TcpSessionCounters tcpCounters;
    const CaptureContext context;
    CGrabber grabber{context};
    StationUsers users{policy.clients, userNames, loginUsers, policy.rules.NetObjects()};

private:
    std::vector<Posted> Dispatch(const std::function<void()>& feed);
    void OnNewViolation(const SecViolRecord& record) override { violations.push_back(record); }
};

}  // namespace ql::test
