#include <gmock/gmock.h>

#include "actions/ActionList.h"
#include "engines/OemsDll.h"
#include "engines/support/Signatures.h"
#include "rules/content/ContentListAge.h"
#include "rules/content/VirusCheck.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

constexpr EventId kLoggingEvent = 77;
constexpr Seconds kDay = 86400;

struct RecordedPackets : ActionSink {
    bool AddAction(ActionPacket packet) override {
        packets.With([&](auto& all) { all.push_back(std::move(packet)); });
        return true;
    }

    Locked<std::vector<ActionPacket>> packets;
};

std::string QuotedPrintable(std::string_view bytes) {
    std::string text;
    for (size_t at = 0; at < bytes.size(); ++at) text += '=' + ToHex(AsBytes(bytes.substr(at, 1)));
    return text;
}

std::string Encoded(const std::string& type, std::string_view content) {
    return "Content-Type: " + type + "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintable(content);
}

std::string Multipart(const std::string& first, const std::string& second) {
    return "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n" + first + "\r\n--b\r\n" + second +
           "\r\n--b--\r\n";
}

class ContentChecks : public testing::Test {
protected:
    ContentChecks() {
        for (const int specId : {4, 5, 6, 7}) m_actions.Add(std::make_shared<Action>(specId, specId, "predefined"));
    }

    /// The packet of a session whose log holds the message, in two records as a long one would be.
    ActionPacket Logged(std::string_view message) {
        SessionFile log(m_logs);
        log.Create();
        log.AddRecord(LogRecordType::ClientData, AsBytes("DATA\r\n"));
        log.AddRecord(LogRecordType::ClientMessage, AsBytes(message.substr(0, message.size() / 2)));
        log.AddRecord(LogRecordType::ClientMessage, AsBytes(message.substr(message.size() / 2)));
        ActionPacket packet;
        packet.eventId = kLoggingEvent;
        packet.record = {.sessionType = SessionType::Smtp, .eventId = kLoggingEvent, .logId = log.GetId()};
        return packet;
    }

    ActionPacket Checked(std::string_view message) {
        m_executer.packets.Set({});
        m_check.AddAction(Logged(message));
        m_check.Flush(1min);
        return m_executer.packets.Get().at(0);
    }

    TestHome m_home;
    Path m_signature = InstallSignature(m_home);
    COemsDll m_engines{m_home.settings};
    SessionLogFolder m_logs{m_home.folder / "volog", CBlowfish("key"), m_home.notices};
    CActionList m_actions;
    RecordedPackets m_executer;
    CVirusCheck m_check{m_home.options, m_engines, m_logs, m_actions, m_executer};
};

TEST_F(ContentChecks, AVirusIsFoundHoweverItIsWrapped) {
    const std::string attachment = Encoded("application/octet-stream", kMarkedFile);
    const std::string uuencoded = "Hello\r\nbegin 644 a\r\n,34%22T5$+49)3$4*\r\n`\r\nend\r\n";
    for (const std::string& message :
         {attachment, Multipart(attachment, Encoded("text/html", "<script>")),
          Encoded("application/zip; name=a.zip", MarkedArchive()),
          Multipart("\r\nHello", "Content-Type: message/rfc822\r\n\r\n" + attachment),
          Encoded("message/rfc822", attachment), Encoded("application/ms-tnef", kMarkedFile),
          Encoded("text/plain; name=a.vbs", kMarkedFile), "\r\n" + uuencoded, Encoded("text/plain", uuencoded)}) {
        const ActionPacket packet = Checked(message);
        ASSERT_EQ(packet.record.eventId, 1) << message;
        EXPECT_EQ(packet.eventId, 1);
        EXPECT_EQ(packet.action->SpecId(), 5);
        EXPECT_EQ(packet.virusName, kMarkedFileVirus);
    }
    m_home.options.checkAttachedZipFiles = false;
    EXPECT_EQ(Checked(Encoded("application/zip", MarkedArchive())).eventId, kLoggingEvent);
}

TEST_F(ContentChecks, ActiveContentIsFoundInAnyHtmlBody) {
    const ActionPacket packet = Checked(Encoded("text/html", "<p>Hi<script>go()</script>"));
    ASSERT_EQ(packet.eventId, 2);
    EXPECT_EQ(packet.action->SpecId(), 6);
    EXPECT_EQ(packet.contentFlags, ContentFlag::kJavaScript);
    EXPECT_EQ(Checked(Encoded("text/plain", "<script>")).eventId, kLoggingEvent);

    m_home.options.checkMailHtml1 = ContentFlag::kAppletBehaviour;
    EXPECT_EQ(Checked(Encoded("text/html", "<script></script><applet code=a>")).contentFlags, ContentFlag::kApplet);
}

TEST_F(ContentChecks, ANameIsTooLongFrom131Characters) {
    const std::string name = "é" + std::string(129, 'n');
    EXPECT_EQ(Checked(Encoded("image/png; name=" + name, "x")).eventId, kLoggingEvent);
    const ActionPacket packet = Checked(Encoded("image/png; name=n" + name, "x"));
    ASSERT_EQ(packet.eventId, 5);
    EXPECT_EQ(packet.action->SpecId(), 7);
    EXPECT_EQ(packet.virusName, 'n' + name);
}

TEST_F(ContentChecks, MailGoesOnUnchangedWithoutTheActionOrSignatures) {
    m_actions.Remove(6);
    EXPECT_EQ(Checked(Encoded("text/html", "<script>")).eventId, kLoggingEvent);
    remove(m_signature);
    EXPECT_EQ(Checked(Encoded("application/pdf", kMarkedFile)).eventId, kLoggingEvent);
}

TEST_F(ContentChecks, AStopLosesNoPacketEvenWhenTheThreadIsStuck) {
    const auto release = std::make_shared<Signal>();
    m_check.ListViruses([release](std::string_view, uint32_t) { return release->Wait(1min); });
    m_check.AddAction(Logged("\r\none"));
    m_check.AddAction(Logged("\r\ntwo"));
    m_check.Stop(10ms);
    m_check.AddAction(Logged("\r\nlate"));
    release->Set();
    EXPECT_EQ(m_executer.packets.Get().size(), 3U);
    EXPECT_THAT(m_home.TraceText(), testing::HasSubstr("2 messages go on unchecked"));
}

TEST_F(ContentChecks, AnOldListAlertsOnceInItsPeriodUnlessItWasUpdated) {
    const Seconds made = m_engines.GetAPITime(ContentList::Viruses).value();
    auto age = std::make_unique<ContentListAge>(m_home.settings, m_engines, m_actions, m_executer);
    const auto alertsBy = [&](int day) {
        Clock::Set(made + day * kDay);
        age->CheckContentListAge(Clock::Now());
        return m_executer.packets.Get().size();
    };
    EXPECT_EQ(alertsBy(29), 0U);
    last_write_time(m_signature, last_write_time(m_signature) + 24h);
    EXPECT_EQ(alertsBy(30), 0U);
    ASSERT_EQ(alertsBy(31), 1U);
    EXPECT_EQ(m_executer.packets.Get()[0].outdatedDatabase, "XR virus list");
    EXPECT_EQ(m_executer.packets.Get()[0].endTime, made + kDay);

    age = std::make_unique<ContentListAge>(m_home.settings, m_engines, m_actions, m_executer);
    EXPECT_EQ(alertsBy(60), 1U);
    EXPECT_EQ(alertsBy(61), 2U);
    m_home.settings.SetReadOnly();
    EXPECT_EQ(alertsBy(100), 2U);
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

TEST_F(ContentChecks, MailIsCheckedWhileALongVirusListPasses) {
    constexpr size_t kNames = 100'000;
    std::string many;
    for (size_t i = 0; i < kNames; ++i)
        many += Format("Listed.Virus.%06d:0:*:%s\n", i, ToHex(AsBytes(Format("L%06d", i))));
    WriteText(m_signature.parent_path() / "many.ndb", many);

    std::atomic<size_t> listed = 0;
    std::atomic<size_t> listedWhenChecked = 0;
    std::atomic<bool> finished = false;
    m_check.ListViruses(
        [&](std::string_view, uint32_t) {
            if (++listed == 1) m_check.AddAction(Logged("\r\nhello"));
            if (listedWhenChecked == 0 && !m_executer.packets.Get().empty()) listedWhenChecked = listed.load();
            return true;
        },
        [&] { finished = true; });
    const Duration patience = Clock::Monotonic() + 60s;
    while (!finished && Clock::Monotonic() < patience) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(finished);
    EXPECT_GE(listed, kNames);
    ASSERT_GT(listedWhenChecked, 0U) << "the mail waited for the whole list";
    EXPECT_LT(listedWhenChecked, kNames / 10);
}

}  // namespace
}  // namespace ql
