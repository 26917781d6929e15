#include "core/Options.h"

#include <algorithm>

#include "core/Settings.h"
#include "core/strings/Core.h"

namespace ql {
namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kViolationSection = "LowLevelSecurityViolations";
constexpr int32_t kDefaultAutosaveMinutes = 20;
constexpr int32_t kDefaultFrames = 12;
constexpr int32_t kDefaultFrameMinutes = 120;
constexpr int32_t kDefaultMailChecks = static_cast<int32_t>(0xC000010F);
constexpr int32_t kVirusCheckBit = static_cast<int32_t>(0x80000000);
constexpr int32_t kDefaultMessageLimit = 0x500000;
constexpr int32_t kSecondsPerHour = 3600;

void DefaultUnlessPositive(Options::Number& option, int32_t fallback) {
    if (option <= 0) option = fallback;
}

struct Reader {
    const CRegProfile& settings;

    void operator()(const char* section, const char* name, Options::Flag& option, bool fallback) const {
        option = settings.GetInt(section, name, fallback) != 0;
    }
    void operator()(const char* section, const char* name, Options::Number& option, int32_t fallback) const {
        option = settings.GetInt(section, name, fallback);
    }
    void operator()(const char* section, const char* name, Options::Size& option, int32_t fallback) const {
        option = static_cast<uint32_t>(settings.GetInt(section, name, fallback));
    }
    void operator()(const char* section, const char* name, Options::String& option, const char* fallback) const {
        option.Set(settings.GetString(section, name, fallback));
    }
};

struct Writer {
    std::vector<CRegProfile::Change>& changes;

    template <class T, class Fallback>
    void operator()(const char* section, const char* name, const std::atomic<T>& option, Fallback) const {
        changes.push_back({section, name, int64_t{option}});
    }
    void operator()(const char* section, const char* name, const Options::String& option, const char*) const {
        changes.push_back({section, name, option.Get()});
    }
};

}  // namespace

/// The options that are both read and written: section, name, member, default.
template <class Visitor>
void Options::VisitStored(Visitor visit) {
    const auto helper = [&](const char* section, SessionType type, const char* commandLine) {
        HelperSlot& slot = m_helpers[static_cast<size_t>(type)];
        visit(section, "Path", slot.path, "");
        visit(section, "CmdLine", slot.commandLine, commandLine);
    };
    helper("Helpers\\FTP", SessionType::Ftp, "$(ServerName)");
    helper("Helpers\\WWW", SessionType::Http, "$(FullURL)");
    helper("Helpers\\Telnet", SessionType::Telnet, "$(ServerName)");

    const auto exporter = [&](const char* section, Export& options) {
        visit(section, "Folder", options.folder, "");
        visit(section, "RecordCount", options.recordCount, 100);
        visit(section, "Timeout", options.timeout, 5);
    };
    exporter("Telemate", telemate);
    exporter("WebTrends", webTrends);

    visit("Status", "RecentUser", recentUser, "ADMINISTRATOR");
    visit("Statistics", "Frames", statisticsFrames, kDefaultFrames);
    visit("Statistics", "Interval", statisticsIntervalMinutes, kDefaultFrameMinutes);
    visit("Autosave", "Interval", autosaveMinutes, kDefaultAutosaveMinutes);
    visit("Autosave", "SwitchOnDays", switchOnDays, 0);
    visit("Autosave", "SwitchEnabled", switchEnabled, false);
    visit("Autosave", "SwitchAtTime", switchAtMinute, 0);
    visit("NetworkActivity", "DetectNewClient", detectNewClient, true);
    visit("NetworkActivity", "DetectNewServer", detectNewServer, false);
    visit("Email", "UseSMTP", useSmtp, false);
    visit("Email", "SMTPServer", smtpServer, "");
    visit("Email", "EmailAddress", emailAddress, "");

    visit(kOptions, "Autostart", autostart, true);
    visit(kOptions, "Scheduling", scheduling, false);
    visit(kOptions, "CheckMailHTML1", checkMailHtml1, kDefaultMailChecks);
    visit(kOptions, "CheckMailHTML2", checkMailHtml2, 0);
    visit(kOptions, "Check attached zip files", checkAttachedZipFiles, true);
    visit(kOptions, "Enable \"active\" DNS name resolving", activeDnsResolving, true);
    visit(kOptions, "Enable multiple name resolving attempts", multipleResolvingAttempts, false);
    visit(kOptions, "Show MAC (instead of IP) in dynamic IP environment", showMacForDynamicIp, true);
    visit(kOptions, "Enable \"Other protocols\" statistics in reports", otherProtocolsInReports, false);
    visit(kOptions, "Show stat. data for monitored services only", monitoredServicesOnly, false);
    visit(kOptions, "Enable E-mail notification", emailNotification, true);
    visit(kOptions, "DfltBlockMsg", defaultBlockMessage, Str::DefaultBlockMessage.text);
    visit(kOptions, "Change UserID/Client View layout", userViewLayout, 1);
    visit(kOptions, "Show/hide new network activity tab", showNewActivityTab, false);
    visit(kOptions, "Show/hide recent activity tab", showRecentActivityTab, true);
    visit(kOptions, "Show/hide other services tab", showOtherServicesTab, true);
    visit(kOptions, "AutoRefresh", autoRefresh, true);
    visit(kOptions, "AutoRefreshTime", autoRefreshSeconds, 5);
    visit(kOptions, "Block Doom", blockDoom, false);
    visit(kOptions, "Block Quake", blockQuake, false);
    visit(kOptions, "DeleteLogsTime", deleteLogsDays, 10);
    visit(kOptions, "ClearAlertsTime", clearAlertsDays, 10);
    visit(kOptions, "\"Stealth\" blocking", stealthBlocking, false);
    visit(kOptions, "MaxSMTPFragment", maxSmtpFragment, kDefaultMessageLimit);
    visit(kOptions, "MaxPOPFragment", maxPopFragment, kDefaultMessageLimit);
    visit(kOptions, "MaxBufferLen", maxBufferLength, 0x10000);
    visit(kOptions, "SessionTimeout", sessionTimeoutMinutes, 60);
}

Options::Options(CRegProfile& settings) : m_settings(settings) {
    ReadOptions();
}

void Options::ReadOptions() {
    const Reader read{m_settings};
    VisitStored(read);
    read("Status", "Current Workspace ID", workspaceId, 0);
    read("Enterprise", "Port", consolePort, 7777);
    read(kOptions, "Do not resolve ClassA IPs", doNotResolveClassA, true);
    read(kOptions, "SaveOtherActivityDataOnClear", saveOtherActivityOnClear, false);
    read(kOptions, "AutoLogin", autoLogin, true);
    read(kOptions, "ShowInternalStat", showInternalStatistics, false);
    ReadDerived();
}

void Options::ReadDerived() {
    DefaultUnlessPositive(statisticsFrames, kDefaultFrames);
    DefaultUnlessPositive(statisticsIntervalMinutes, kDefaultFrameMinutes);
    DefaultUnlessPositive(autosaveMinutes, kDefaultAutosaveMinutes);
    netCardPolling = m_settings.GetInt(kOptions, "NetCardPollingMode", 0) == 0;
    specialAlertIntervalSeconds =
        std::clamp(m_settings.GetInt(kOptions, "SendSpecAlertInterval", 2), 0, INT32_MAX / kSecondsPerHour) *
        kSecondsPerHour;

    if (m_settings.GetInt(kOptions, "VirusChecking", 0) != 0) {
        checkMailHtml1 |= kVirusCheckBit;
        m_settings.Write({{kOptions, "VirusChecking", 0}, {kOptions, "CheckMailHTML1", checkMailHtml1.load()}});
    }

    std::array<uint8_t, 2> order{0, 1};
    const ByteBuffer stored = m_settings.GetBinary("PDC", "Order").value_or(ByteBuffer());
    std::copy_n(stored.begin(), std::min(stored.size(), order.size()), order.begin());
    pdcOrder.Set(order);

    for (size_t i = 0; i < kViolationKindCount; ++i) {
        m_violationSettings[i] =
            static_cast<uint32_t>(m_settings.GetInt(kViolationSection, kViolationNames[i].text, 0));
    }
}

bool Options::WriteOptions(std::vector<CRegProfile::Change> more) {
    std::vector<CRegProfile::Change> changes{{kOptions, "NetCardPollingMode", int64_t{!netCardPolling}}};
    VisitStored(Writer{changes});
    changes.insert(changes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    const bool written = m_settings.Write(changes);
    ++m_revision;
    return written;
}

std::optional<Helper> Options::GetHelper(int code) const {
    if (code < 0 || code % 2 != 0 || code / 2 >= std::ssize(m_helpers)) return std::nullopt;
    const HelperSlot& slot = m_helpers[static_cast<size_t>(code / 2)];
    return Helper{slot.path.Get(), slot.commandLine.Get()};
}

bool Options::SetHelper(int slot, const Helper& helper) {
    if (slot < 0 || slot >= std::ssize(m_helpers)) return false;
    m_helpers[static_cast<size_t>(slot)].path.Set(helper.path);
    m_helpers[static_cast<size_t>(slot)].commandLine.Set(helper.commandLine);
    return true;
}

WindowLayout Options::GetWindowLayout(int screenWidth, int screenHeight) const {
    WindowLayout layout{0, 0, screenWidth, screenHeight, {screenWidth / 3, 2 * screenHeight / 3, 1, 1, 1, 1, 3, 0}};
    std::vector<int*> fields{&layout.left, &layout.top, &layout.right, &layout.bottom};
    for (int& value : layout.values) fields.push_back(&value);

    // An older layout of ten numbers keeps the defaults of the last two.
    const std::string text = m_settings.GetString("Window", "Layout");
    const std::vector<std::string_view> numbers = Split(text, " ");
    for (size_t i = 0; i < std::min(numbers.size(), fields.size()); ++i) {
        *fields[i] = ParseNumber<int>(numbers[i]).value_or(*fields[i]);
    }
    layout.stored = !text.empty();
    return layout;
}

bool Options::SetWindowLayout(const WindowLayout& layout) {
    std::string text = Format("%d %d %d %d", layout.left, layout.top, layout.right, layout.bottom);
    for (const int value : layout.values) text += Format(" %d", value);
    return m_settings.WriteString("Window", "Layout", text);
}

uint32_t Options::GetViolationSetting(ViolationKind kind) const {
    if (!IsViolationKind(kind)) return 0;
    const uint32_t stealth = IsSpoofing(kind) && stealthBlocking ? kDetectionOff : 0;
    return m_violationSettings[ViolationIndex(kind)] | stealth;
}

bool Options::SetViolationSetting(ViolationKind kind, uint32_t value) {
    if (!IsViolationKind(kind)) return false;
    m_violationSettings[ViolationIndex(kind)] = value;
    return m_settings.WriteInt(kViolationSection, GetViolationNameId(kind).text, value);
}

bool Options::IsMonitoredOnly() const {
    return monitoredServicesOnly && !IsDetectionOn(ViolationKind::PingFlooding) &&
           !IsDetectionOn(ViolationKind::PingAbuse);
}

std::array<uint8_t, 2> Options::SavePdcOrder() {
    const std::array<uint8_t, 2> order = pdcOrder.Get();
    m_settings.WriteBinary("PDC", "Order", order);
    return order;
}

}  // namespace ql
