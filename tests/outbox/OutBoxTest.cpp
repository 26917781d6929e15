/*
 * Drives a COutBox from its Add calls to the bytes its receivers get, with loopback sockets, a
 * pseudo-terminal and fake programs at the far end. A test sets up the receiver, queues a delivery
 * and then checks what was heard and what was traced. The peers record on threads of their own, so
 * a test first lets Stop, Receive, Play or Calls return before it relies on the record.
 */
#include "outbox/OutBox.h"

#include <fcntl.h>
#include <gmock/gmock.h>

#include "outbox/couriers/DeviceDialogue.h"
#include "outbox/support/Peers.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr Ipv4Address kScanner{10, 0, 0, 66};

class OutBoxTest : public testing::Test {
protected:
    OutgoingMail Mail(std::string subject, std::string text) const {
        return {true, peer.HostAndPort(), "monitor@example.org", {"a@example.org", "b@example.org"}, subject, text};
    }

    RouterMessage RouterOrder() const {
        return {.router = peer.HostAndPort(),
                .user = "admin",
                .password = "secret1",
                .enablePassword = "secret2",
                .interface = "Ethernet0",
                .protocol = "tcp",
                .source = kScanner,
                .port = 80,
                .log = true};
    }

    // Opens with a Telnet option and a banner that ends like a prompt.
    void ListenAsRouter(std::map<std::string, std::string> replies) {
        // insert keeps an entry that is already there, so a test's own reply wins over these. The
        // user name arrives behind FF FE 01, the refusal of the offered Telnet option. The literal
        // is split because the a of admin would be read as a hex digit of \x01.
        replies.insert({{"\xFF\xFE\x01"
                         "admin",
                         "Password: "},
                        {"secret1", "gw>"},
                        {"enable", "Password: "}});
        peer.Listen("\xFF\xFB\x01## keep out ##\r\nUsername: ", [replies](const std::string& line) {
            return replies.contains(line) ? replies.at(line) : line + "\r\ngw#";
        });
    }

    DeviceDialogue PlugInModem() {
        Descriptor modem(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        unlockpt(modem.Number());
        outbox.SetSettings({.retries = 0, .modemDevice = ptsname(modem.Number())});
        // With one slave side held open, the master meets no read error when the outbox closes the
        // device.
        m_keptOpen = Descriptor(open(ptsname(modem.Number()), O_RDWR | O_NOCTTY | O_CLOEXEC));
        return {std::move(modem), 60s, {}};
    }

    static void Play(DeviceDialogue& modem,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> script) {
        for (const auto& [expected, reply] : script) {
            // A failed ASSERT leaves only Play; the calling test goes on.
            ASSERT_TRUE(modem.Await({expected}, 20s)) << expected;
            modem.Send(reply);
        }
    }

    TestHome home;
    LinePeer peer;
    LoopbackPort datagrams{LoopbackPort::Type::Datagram};
    // Built after home, whose settings it takes, and destroyed before the peers and the folder.
    COutBox outbox{home.settings};

private:
    Descriptor m_keptOpen;
};

TEST_F(OutBoxTest, MailWaitsForItsServerWhileOthersAreServed) {
    outbox.SetSettings({.retries = 20, .retryPause = 50ms});
    // The line break in the subject must not open a Bcc header, and the lone dot must not end the
    // mail and turn the next line into a command.
    outbox.AddEMail(Mail("Gr\xC3\xBC\xC3\x9F\r\nBcc: x@evil.example", "one\n.\nRCPT TO:<x@evil.example>"));
    outbox.AddSyslog({datagrams.HostAndPort(), 131, 0, "meanwhile"});
    EXPECT_THAT(datagrams.Receive(), AllOf(StartsWith("<131>"), EndsWith("]: meanwhile")));
    // The port is bound but not yet listening, so connections are refused. Waiting for a counted
    // failure proves that the later success is a retry.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<WaitingDelivery> waiting = outbox.GetWaiting();
        return waiting.size() == 1 && waiting[0].failures > 0;
    }));

    peer.ListenAsMailServer();
    outbox.Stop();
    // The lone dot goes out doubled, so the single dot after the text is what ends the data.
    EXPECT_THAT(peer.Heard(), AllOf(HasSubstr("RCPT TO:<a@example.org>\nRCPT TO:<b@example.org>\nDATA\n"),
                                    HasSubstr("\nSubject: =?UTF-8?B?R3LDvMOfICBCY2M6IHhAZXZpbC5leGFtcGxl?=\n"),
                                    HasSubstr("\n\none\n..\nRCPT TO:<x@evil.example>\n.\n")));
    EXPECT_TRUE(outbox.IsOwnSession(peer.LastPeer(), peer.Address()));
    EXPECT_FALSE(outbox.IsOwnSession({kScanner, peer.LastPeer().port}, peer.Address()));
}

TEST_F(OutBoxTest, StopIsBoundedByAReceiverThatNeverAnswers) {
    peer.Listen("", [](const std::string&) { return ""; });
    outbox.AddEMail(Mail("first", ""));
    outbox.AddEMail(Mail("second", ""));
    const Duration start = Clock::Monotonic();
    outbox.Stop(100ms);
    EXPECT_LT(Clock::Monotonic() - start, 10s);
    EXPECT_THAT(home.TraceText(), HasSubstr("were left at the end"));
    EXPECT_FALSE(outbox.AddEMail(Mail("third", "")));
}

TEST_F(OutBoxTest, TrapCarriesCommunityAndText) {
    outbox.SetSettings({.snmpCommunity = "watchers"});
    outbox.AddTrap({datagrams.HostAndPort(), "port scan"});
    // In BER, 04 marks an octet string and the next byte is its length: 8 for watchers, 9 for port
    // scan.
    EXPECT_THAT(datagrams.Receive(), AllOf(HasSubstr("\x04\x08watchers\xA4"), EndsWith("\x04\x09port scan")));
    // The two ends are given the other way round than in the mail test; either order matches.
    EXPECT_TRUE(outbox.IsOwnSession(datagrams.Address(), datagrams.LastPeer()));
}

TEST_F(OutBoxTest, RouterGetsTheEntryAndTheBinding) {
    // The complaint about a missing list must not fail the delivery. Renumbering from 10 in steps
    // of 10 keeps 5 free, so the new deny entry lands ahead of older ones.
    ListenAsRouter({{"ip access-list resequence QUENDERLANE 10 10", "% No such list\r\ngw(config)#"}});
    outbox.AddRouter(RouterOrder());
    outbox.Stop();
    EXPECT_THAT(peer.Heard(),
                EndsWith("ip access-list extended QUENDERLANE\n5 deny tcp host 10.0.0.66 any eq 80 log\npermit ip any "
                         "any\nexit\ninterface Ethernet0\nip access-group QUENDERLANE in\nend\n"));
    EXPECT_THAT(home.TraceText(), Not(HasSubstr("failed")));
}

TEST_F(OutBoxTest, RouterKeepsAnotherListThatIsBound) {
    ListenAsRouter(
        {{"show running-config interface Ethernet0", "interface Ethernet0\r\n ip access-group 101 in\r\ngw#"}});
    outbox.AddRouter(RouterOrder());
    outbox.Stop();
    EXPECT_THAT(peer.Heard(), Not(HasSubstr("access-group")));
    EXPECT_THAT(home.TraceText(), HasSubstr("uses list 101"));
}

TEST_F(OutBoxTest, RouterRefusalIsTracedWithoutPasswords) {
    ListenAsRouter({{"configure terminal", "% Authorization failed\r\ngw#"}});
    outbox.AddRouter(RouterOrder());
    outbox.Stop();
    EXPECT_THAT(peer.Heard(), EndsWith("configure terminal\n"));
    // Both passwords begin with secret, so one search covers the two. The router's fallback reply
    // even echoes the second one.
    EXPECT_THAT(home.TraceText(), AllOf(HasSubstr("% Authorization failed"), Not(HasSubstr("secret"))));
}

TEST_F(OutBoxTest, TextPageFollowsTapAndRepeatsARefusedBlock) {
    DeviceDialogue modem = PlugInModem();
    outbox.AddPager({.tap = true,
                     .accessNumber = "555",
                     .password = "pw",
                     .pagerId = "123",
                     .text = "ABCDEF",
                     .modemInit = "ATZ",
                     .baud = 1200,
                     .framing = SerialFraming::SevenEven,
                     .maxBlock = 3});
    // The three characters after ETX carry the sum of the bytes from STX to ETX, four bits each,
    // added to the character 0. Here 2 + 150 + 13 + 198 + 13 + 3 = 379 = 0x17B, which gives 1, 7
    // and ; (48 + 11). An octal escape ends after three digits, so \003 stops before 17.
    constexpr std::string_view kBlock = "\002123\rABC\r\00317;\r";
    // \025 refuses the block, so the same bytes must come again; \006 accepts it. ABC fills
    // maxBlock, and the script then goes straight to \004 without DEF.
    Play(modem, {{"ATZ\r", "OK\r\n"},
                 {"ATDT555\r", "CONNECT 1200\r\n"},
                 {"\r", "ID="},
                 {"\033PG1pw\r", "\r\006\r\033[p\r"},
                 {kBlock, "\025\r"},
                 {kBlock, "\006\r"},
                 {"\004\r", "NO CARRIER\r\n"},
                 {"ATH\r", "OK\r\n"}});
    outbox.Stop();
    EXPECT_THAT(home.TraceText(), Not(HasSubstr("failed")));
}

TEST_F(OutBoxTest, NumericPageDialsOnlyDigits) {
    DeviceDialogue modem = PlugInModem();
    // Of this text only 4 and 2 may reach the dial command, so its carriage return cannot start
    // another command.
    outbox.AddPager({.accessNumber = "555", .text = "4;H\rATD 2", .terminator = "#"});
    Play(modem, {{"ATDT555;\r", "OK\r\n"}, {"ATDT42#;\r", "OK\r\n"}, {"ATH\r", "OK\r\n"}});
}

TEST_F(OutBoxTest, ProgramsGetTheirTextOnStandardInput) {
    const Path folder = home.folder.Get();
    const FakeProgram fax(folder, "sendfax"), station(folder, "smbclient", 1), ssh(folder, "ssh");
    outbox.AddFax({"555", "Ann", "%!PS", "text"});
    outbox.AddStationMessage({"127.0.0.1", "hello", "$(ClientName)", "hello"});
    outbox.AddOPSEC({.server = "root@127.0.0.1",
                     .sshPort = 2222,
                     .filter = FirewallFilter::Either,
                     .host = kScanner,
                     .expiration = 60s});
    outbox.Stop();

    // The fake ssh opens no connection and port 40000 is made up: the match rests on the server's
    // end.
    EXPECT_TRUE(outbox.IsOwnSession({{127, 0, 0, 1}, 40000}, {{127, 0, 0, 1}, 2222}));
    EXPECT_THAT(fax.Calls(), StartsWith("[-n][-d][555]Vantrel Quenderlane-3 Fax Alert\n"));
    EXPECT_EQ(station.Calls(), "[-N][--message=127.0.0.1]hello\n");
    EXPECT_THAT(home.TraceText(), HasSubstr("Cannot send NT message \"hello\" to the station $(ClientName); error 1"));
    // The -- ends the options of ssh, so a server name cannot pass for one. With -f - nft reads
    // its rules from standard input.
    EXPECT_THAT(ssh.Calls(),
                AllOf(StartsWith("[-o][BatchMode=yes][-p][2222][--][root@127.0.0.1][nft][-f][-]"),
                      HasSubstr("drop_from { 10.0.0.66 timeout 60s }"), HasSubstr("ip daddr @drop_to drop")));
}

TEST_F(OutBoxTest, RepeatedFailuresFold) {
    for (int i = 0; i < 500; ++i) outbox.AddCall("a program", [] { throw Error("no luck"); });
    outbox.Stop();
    // The first of the 500 failures is traced by itself, and the other 499 fold into one line.
    EXPECT_THAT(home.TraceText(), HasSubstr("499 more times: Outbox: delivery to a program failed: no luck"));
    EXPECT_LT(home.TraceText().size(), 2000U);
}

}  // namespace
}  // namespace ql
