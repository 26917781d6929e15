#include "capture/support/ParserHarness.h"
#include "protocols/dns/DNSParsers.h"
#include "protocols/dns/DnsMessage.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

constexpr uint16_t kA = 1, kAlias = 5, kText = 16, kAaaa = 28, kAny = 255;
constexpr uint16_t kQuery = 0x0100, kResponse = 0x8180;
const std::string kWww = "\3www\7example\3org\0"s;
const std::string kPointerToItself = "\xC0\x21";

std::string Word(size_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Record(uint16_t type, const std::string& data) {
    return kPointerToItself + Word(type) + Word(1) + Word(0) + Word(60) + Word(data.size()) + data;
}

std::string Message(uint16_t id, uint16_t flags, uint16_t type, const Names& answers = {},
                    const std::string& name = kWww) {
    std::string message = Word(id) + Word(flags) + Word(1) + Word(answers.size()) + Word(0) + Word(0);
    message += name + Word(type) + Word(1);
    for (const std::string& answer : answers) message += answer;
    return message;
}

const Names kAnswers{Record(kAlias, "\3cdn\0"s), Record(kText, "\3abc"), Record(kA, "\1\2\3\4"),
                     Record(kA, "\5\6\7\10")};
const Names kLearned{"1.2.3.4 www.example.org", "5.6.7.8 www.example.org"};

class DNSParsersTest : public testing::Test, public ParserHarness {
protected:
    template <class Parser>
    void UseDns() {
        Use<Parser>([this](Ipv4Address address, std::string_view name) {
            learned.push_back(address.ToString() + " " + std::string(name));
        });
    }
    void Ask(const std::string& message) { Feed({UdpFrame(client, server, message)}); }
    void Answer(const std::string& message) { Feed({UdpFrame(server, client, message)}); }

    Names learned;
};

TEST_F(DNSParsersTest, LearnsOnlyFromTheFirstSoundAnswerToAQueryThatWasSeen) {
    UseDns<CDNSUdpParser>();
    const std::string response = Message(7, kResponse, kA, kAnswers);
    Answer(response);
    Ask(Message(7, kQuery, kA));
    Ask(Message(8, kQuery, kAaaa));

    Answer(Message(8, kResponse, kA, kAnswers));
    Answer(Message(7, kResponse, kA, kAnswers, "\4evil\0"s));
    Answer(Message(7, kResponse | 3, kA, kAnswers));
    Answer(Message(7, kResponse | 0x0200, kA, kAnswers));
    Feed({UdpFrame(server, At("10.0.0.1", 1), response), UdpFrame(client, server, response)});
    EXPECT_EQ(learned, Names{});

    Answer(response);
    Answer(response);
    EXPECT_EQ(learned, kLearned);
}

TEST_F(DNSParsersTest, FramesMessagesOverTcpHoweverTheyAreCut) {
    UseDns<CDNSTcpParser>();
    AddEvent({.condition = Condition::DnsAnyQuery});
    const auto framed = [](const std::string& message) { return Word(message.size()) + message; };
    for (const Cut cut : kAllCuts) {
        learned.clear();
        Play({Client(framed(Message(1, kQuery, kA)) + framed(Message(2, kQuery, kAny))),
              Server(framed(Message(2, kResponse, kAny)) + framed(Message(1, kResponse, kA, kAnswers)))},
             cut);
        EXPECT_EQ(learned, kLearned);
    }
    Play({Client(framed(Message(1, kQuery, kA)))});
    EXPECT_EQ(Alerts().size(), kAllCuts.size());
}

TEST(DnsMessage, AnAnyQueryIsACountedQuestionOfType255WithRecursionDesired) {
    EXPECT_TRUE(IsDnsAnyQuery(AsBytes(Message(1, kQuery, kAny))));
    for (const std::string& other : {Message(1, 0, kAny), Message(1, kResponse, kAny), Message(1, kQuery, 0x1FF),
                                     Message(1, kQuery, kA) + "\0"s + Word(kAny) + Word(1)}) {
        EXPECT_FALSE(IsDnsAnyQuery(AsBytes(other)));
    }
}

TEST(DnsMessage, ACutResponseYieldsOnlyItsWholeAddresses) {
    const std::string response = Message(7, kResponse, kA, {Record(kA, "\1\2\3\4")});
    for (size_t length = 0; length < response.size(); ++length) {
        const auto message = ReadDnsAddressMessage(AsBytes(response).first(length));
        EXPECT_TRUE(!message || message->addresses.empty()) << length;
    }
}

}  // namespace
}  // namespace ql::test
