#include "app/startup/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <map>

#include "core/Ascii.h"
#include "core/Format.h"
#include "core/ProtocolNames.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr std::string_view kSwitchesWithValue = "ARMUPV";
constexpr Seconds kSecondsPerMinute = 60;
constexpr int kDefaultTestMinutes = 10;

constexpr std::array kMaskPositions{SessionType::Pop3, SessionType::Imap, SessionType::Smtp,   SessionType::Ftp,
                                    SessionType::Http, SessionType::Nntp, SessionType::Telnet, SessionType::Other};
constexpr std::array kBitNames{"POP",      "SMTP",     "FTP",    "HTTP",   "NTTP",
                               "NNTPPOST", "NNTPRETR", "Telnet", "Others", "IMAP"};

constexpr uint32_t BitOf(SessionType type) {
    return 1U << static_cast<uint32_t>(type);
}

uint32_t ParseProtocolMask(std::string_view text) {
    text.remove_prefix(text.size() - std::min(text.size(), kMaskPositions.size()));
    uint32_t mask = 0;
    for (size_t i = 0; i < kMaskPositions.size(); ++i) {
        if (i >= text.size() || text[i] != '0') mask |= BitOf(kMaskPositions[i]);
    }
    if (mask & BitOf(SessionType::Nntp)) mask |= BitOf(SessionType::NntpPosting) | BitOf(SessionType::NntpIncoming);
    return mask;
}

Seconds ParseDuration(std::string_view text) {
    int minutes = 0;
    std::from_chars(text.data(), text.data() + text.size(), minutes);
    return kSecondsPerMinute * (minutes > 0 ? minutes : kDefaultTestMinutes);
}

/// By upper-case letter.
std::map<char, std::string> ReadSwitches(std::span<char*> arguments) {
    std::map<char, std::string> switches;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) continue;
        const char letter = ToUpper(argument[1]);
        char* value = &arguments[i][2];
        const bool hasValue = kSwitchesWithValue.find(letter) != std::string_view::npos;
        if (hasValue && *value == '\0' && i + 1 < arguments.size()) value = arguments[++i];
        // A word such as a stray path is not the switch of its first letter.
        if (hasValue || *value == '\0') switches[letter] = value;
        if (letter == 'P') std::memset(value, ' ', std::strlen(value));
    }
    return switches;
}

}  // namespace

std::string TestRun::Describe() const {
    std::string names;
    for (size_t bit = 0; bit < kBitNames.size(); ++bit) {
        if (protocolMask >> bit & 1) names += Format("%s\r\n", kBitNames[bit]);
    }
    return Format("Started %s test mode for time %d minutes, for following rules:\r\n%s",
                  mode == Mode::Statistics ? "statistic" : "rules", duration / kSecondsPerMinute, names);
}

CommandLine ParseCommandLine(std::span<char*> arguments) {
    std::map<char, std::string> switches = ReadSwitches(arguments);
    CommandLine line{.automatic = switches.contains('S'),
                     .accountLogon = switches.contains('S') || switches.contains('W'),
                     .user = switches['U'],
                     .password = switches['P']};
    if (switches.contains('V')) {
        if (switches['V'].empty()) throw Error("The switch -V needs a workspace folder.");
        line.viewedFolder = switches['V'];
    }
    if (switches.contains('A') || switches.contains('R')) {
        const bool statistics = switches.contains('A');
        line.test = TestRun{statistics ? TestRun::Mode::Statistics : TestRun::Mode::Rules,
                            ParseDuration(switches[statistics ? 'A' : 'R']), ParseProtocolMask(switches['M'])};
    }
    return line;
}

}  // namespace ql
