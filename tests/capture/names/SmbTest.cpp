#include <gtest/gtest.h>

#include "capture/names/SmbMessage.h"
#include "capture/support/CaptureRig.h"
#include "platform/ByteWriter.h"

namespace ql::test {
namespace {

using namespace std::string_literals;

struct Smb {
    uint8_t command = 0x73;
    uint32_t status = 0;
    bool reply = false;
    bool unicode = false;
    uint16_t uid = 0;
    std::vector<uint16_t> words{};
    std::string bytes{};

    std::string Bare() const {
        ByteBuffer smb;
        ByteWriter out(smb);
        out.Text("\xFFSMB");
        out.U8(command);
        out.U32LE(status);
        out.U8(reply ? 0x80 : 0);
        out.U16LE(unicode ? 0x8000 : 0);
        out.Zeros(16);
        out.U16LE(uid);
        out.U16LE(0);
        out.U8(words.size());
        for (const uint16_t word : words) out.U16LE(word);
        out.U16LE(bytes.size());
        out.Text(bytes);
        return std::string(AsText(smb));
    }
    std::string Framed() const { return "\0\0\0"s + static_cast<char>(Bare().size()) + Bare(); }
};

std::string SessionSetup(size_t wordCount, uint16_t passwordLength, std::string name, bool unicode = false,
                         uint16_t uid = 0) {
    Smb smb{.unicode = unicode, .uid = uid, .words = std::vector<uint16_t>(wordCount)};
    smb.words[7] = passwordLength;
    if (wordCount == 13) smb.words[8] = 24;
    smb.bytes = std::string(passwordLength + smb.words[8], 'p') + name;
    return smb.Framed();
}

std::string LogonDatagram(char opcode) {
    Smb smb{.command = 0x25, .words = std::vector<uint16_t>(17)};
    smb.words[13] = 3;
    smb.bytes = "\\MAILSLOT\\NET\\NETLOGON\0"s + opcode + "\0WORKSTATION\0carol\0\\MAILSLOT\\TEMP\\NETLOGON\0\1\0\0"s;
    const std::string name = " " + std::string(32, 'A') + '\0';
    const std::string body = name + name + smb.Bare();
    return "\x11\2idaddrpo\0"s + static_cast<char>(body.size()) + "\0\0"s + body;
}

TEST(SmbMessage, FindsTheAccountNameInEachForm) {
    const std::pair<std::string, std::string> cases[] = {
        {SessionSetup(10, 24, "old\0"s), "old"},
        {SessionSetup(13, 24, "ansi\0"s), "ansi"},
        {SessionSetup(13, 24, "\0p\0a\0d\0\0\0"s, true), "pad"},
        {SessionSetup(13, 1, "z\0o\0\xEB\0\0\0"s, true), "zo\xEB"},
        {LogonDatagram(0), "carol"},
        {LogonDatagram(7), ""},
        {SessionSetup(13, 1, "\x16\x04\0\0"s, true), ""},  // not in the code page
        {SessionSetup(13, 24, "later\0"s, false, 5), ""},
        {SessionSetup(12, 24, "extended\0"s), ""},
        {SessionSetup(13, 24, "unended"), ""},
        {"\x81\0\0\x44 CACACACA"s, ""},
    };
    for (const auto& [payload, user] : cases) {
        EXPECT_EQ(ReadSmbLogonMessage(AsBytes(payload)).value_or(SmbLogonMessage{}).user, user);
        EXPECT_FALSE(ReadSmbLogonMessage(AsBytes(payload).first(payload.size() / 2))) << user;
    }
}

class SmbSniffing : public testing::Test, public CaptureRig {
protected:
    void Exchange(const std::string& request, Smb reply) {
        reply.reply = true;
        Replay(TcpScript(client, At("10.0.0.2", 445)).Handshake().Client(request).Server(reply.Framed()).frames);
    }

    const Host client = At("10.0.0.1", 40000);
};

TEST_F(SmbSniffing, OnlyAnAcceptedLogonAndItsOwnLogoffChangeTheUser) {
    Exchange(SessionSetup(13, 24, "alice\0"s), {.uid = 7});
    EXPECT_EQ(UserAt(client), "alice");
    Exchange(SessionSetup(13, 24, "bob\0"s), {.status = 0xC000006D});
    EXPECT_EQ(UserAt(client), "alice");
    Exchange(Smb{.command = 0x74, .uid = 8}.Framed(), {.command = 0x74});
    EXPECT_EQ(UserAt(client), "alice");
    Exchange(Smb{.command = 0x74, .uid = 7}.Framed(), {.command = 0x74});
    EXPECT_EQ(UserAt(client), "");
}

TEST_F(SmbSniffing, ARuleOnAUserStopsApplyingWhenAnotherLogsOn) {
    const NetObjectId alice = policy.AddObject({.name = "Alice", .type = NetObjectType::User, .user = "alice"});
    policy.AddEvent({.event = {.clientId = alice}}, BlockAction());
    const auto isBlockedAfter = [&](std::initializer_list<const char*> logons) {
        const size_t alertsBefore = actions.Packets().size();
        Replay(TcpScript(client, At("10.0.0.2", 80)).Handshake().Client("GET / HTTP/1.0\r\n\r\n").frames, [&] {
            for (const char* user : logons)
                users.SetStationUser({.user = user, .ip = client.address, .mac = client.mac});
        });
        return actions.Packets().size() > alertsBefore;
    };
    EXPECT_TRUE(isBlockedAfter({"bob", "alice"}));
    EXPECT_FALSE(isBlockedAfter({"alice", "bob"}));
}

}  // namespace
}  // namespace ql::test
