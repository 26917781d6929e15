// Pagers, through a modem: text by the Telocator Alphanumeric Protocol (TAP), or digits as tones.
#include <algorithm>
#include <numeric>

#include "core/Ascii.h"
#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/DeviceDialogue.h"
#include "platform/SerialPort.h"
#include "platform/WorkerThread.h"

namespace ql {
namespace {

constexpr Duration kCallLimit = 3min;
constexpr Duration kDialPatience = 60s;
constexpr Duration kReplyPatience = 10s;
constexpr Duration kShortPatience = 2s;
constexpr int kWakeUps = 5;
constexpr int kBlockTries = 3;
constexpr size_t kBlockCapacity = 250;

constexpr std::string_view kStx = "\x02", kEtx = "\x03", kEot = "\x04", kAck = "\x06", kNak = "\x15", kReject = "\x1E";
constexpr std::string_view kLogOn = "\x1BPG1", kGoAhead = "\x1B[p", kHangUp = "\x1B\x04";

std::string Printable(std::string_view text) {
    std::string result = BlankControls(text);
    std::ranges::replace_if(
        result, [](char c) { return static_cast<unsigned char>(c) > '~'; }, '?');
    return result;
}

std::string TapBlock(const PagerMessage& page) {
    const std::string id = Printable(page.pagerId).substr(0, kBlockCapacity / 2);
    const size_t room = kBlockCapacity - id.size() - 2;
    const std::string text = Printable(page.text).substr(0, page.maxBlock == 0 ? room : std::min(room, page.maxBlock));
    std::string block = Format("%s%s\r%s\r%s", kStx, id, text, kEtx);
    const int sum = std::accumulate(block.begin(), block.end(), 0);
    for (const int shift : {8, 4, 0}) block += static_cast<char>('0' + (sum >> shift & 0xF));
    return block + '\r';
}

Descriptor OpenModem(const PagerMessage& page, const OutboxSettings& settings) {
    const Path device = page.port == 0 ? settings.modemDevice : Format("/dev/ttyS%d", page.port - 1);
    if (page.framing == SerialFraming::EightNone) return OpenSerialPort(device, page.baud, Parity::None);
    return OpenSerialPort(device, page.baud, page.framing == SerialFraming::SevenOdd ? Parity::Odd : Parity::Even);
}

// After a failure the port is just closed, which drops the line.
class PagerCall {
public:
    PagerCall(const PagerMessage& page, const Attempt& attempt)
        : m_page(page),
          m_stop(attempt.stop),
          m_modem(OpenModem(page, attempt.settings), kCallLimit + page.delay, attempt.stop) {}

    void Run() {
        if (!m_page.modemInit.empty()) Command(m_page.modemInit, "OK", kReplyPatience);
        m_page.tap ? SendText() : SendTones();
        HangUp();
    }

private:
    std::string DialCommand() const {
        return (m_page.modemDial.empty() ? "ATDT" : m_page.modemDial) + m_page.accessNumber;
    }

    void Command(const std::string& command, std::string_view success, Duration patience) {
        m_modem.Send(command + '\r');
        const auto result =
            m_modem.Await({success, "ERROR", "BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER"}, patience);
        if (result != success) throw Error(Format("the modem answered %s", result.value_or("nothing")));
    }

    // A ";" ends the dialling without waiting for a carrier.
    void SendTones() {
        std::string digits = m_page.text;
        std::erase_if(digits, [](char c) { return !IsDigit(c); });
        Command(DialCommand() + ';', "OK", kDialPatience);
        if (!SleepFor(m_page.delay, m_stop)) throw Error("the call was broken off");
        Command("ATDT" + digits + m_page.terminator + ';', "OK", kDialPatience);
    }

    void SendText() {
        Command(DialCommand(), "CONNECT", kDialPatience);
        LogOn();
        SendBlock(TapBlock(m_page));
    }

    void LogOn() {
        for (int wakeUps = 0;; ++wakeUps) {
            if (wakeUps == kWakeUps) throw Error("the paging service did not ask for an ID");
            m_modem.Send("\r");
            if (m_modem.Await({"ID="}, kShortPatience)) break;
        }
        m_modem.Send(Format("%s%s\r", kLogOn, Printable(m_page.password)));
        if (m_modem.Await({kGoAhead, kNak, kHangUp}, kReplyPatience) != kGoAhead)
            throw Error("the paging service refused the log-on");
    }

    void SendBlock(const std::string& block) {
        for (int tries = 0; tries < kBlockTries; ++tries) {
            m_modem.Send(block);
            const auto answer = m_modem.Await({kAck, kNak, kReject, kHangUp}, kReplyPatience);
            if (answer == kAck) return;
            if (answer == kReject) throw FinalError("the paging service rejected the message");
            if (answer != kNak) break;
        }
        throw Error("the paging service did not take the message");
    }

    // The page is through by now, so nothing that goes wrong here may have it sent again.
    void HangUp() {
        try {
            if (m_page.tap) LeaveService();
            m_modem.Send((m_page.modemHang.empty() ? "ATH" : m_page.modemHang) + '\r');
            m_modem.Await({"OK"}, kShortPatience);
        } catch (const Error&) {
            return;
        }
    }

    void LeaveService() {
        m_modem.Send(Format("%s\r", kEot));
        if (m_modem.Await({"NO CARRIER"}, kShortPatience)) return;
        m_modem.Send("+++");
        m_modem.Await({"OK"}, kShortPatience);
    }

    const PagerMessage& m_page;
    std::stop_token m_stop;
    DeviceDialogue m_modem;
};

}  // namespace

void Deliver(const PagerMessage& page, const Attempt& attempt) {
    PagerCall(page, attempt).Run();
}

}  // namespace ql
