// The program's options, held in memory for the whole run. Any thread reads them while the user changes them.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>

#include "core/ProtocolNames.h"
#include "core/Settings.h"
#include "core/Violations.h"
#include "platform/Locked.h"

namespace ql {

/// The program that opens a session's server.
struct Helper {
    std::string path;
    std::string commandLine;
};

struct WindowLayout {
    int left = 0, top = 0, right = 0, bottom = 0;
    /// The first pane's width, the upper pane's height, four visibility flags, the selected view, one more of the
    /// shell.
    std::array<int, 8> values{};
    bool stored = false;  ///< false: these are the defaults for the screen
};

class Options {
public:
    using Flag = std::atomic<bool>;
    using Number = std::atomic<int32_t>;
    using Size = std::atomic<uint32_t>;
    using String = Locked<std::string>;

    struct Export {
        String folder;
        Number recordCount;
        Number timeout;
    };

    /// A violation setting with this bit, or above, switches the detection off.
    static constexpr uint32_t kDetectionOff = 0x10000;

    /// Reads the options at once.
    explicit Options(CRegProfile& settings);

    void ReadOptions();
    /// Writes the options together with the other changes, all or nothing.
    bool WriteOptions(std::vector<CRegProfile::Change> more = {});
    /// Grows with every WriteOptions, for those who cache an option.
    uint64_t Revision() const { return m_revision; }

    /// The code is twice the session type.
    std::optional<Helper> GetHelper(int code) const;
    bool SetHelper(int slot, const Helper& helper);

    WindowLayout GetWindowLayout(int screenWidth, int screenHeight) const;
    bool SetWindowLayout(const WindowLayout& layout);

    /// The stored value; "stealth" blocking adds kDetectionOff for the two spoofing kinds.
    uint32_t GetViolationSetting(ViolationKind kind) const;
    bool SetViolationSetting(ViolationKind kind, uint32_t value);
    bool IsDetectionOn(ViolationKind kind) const { return GetViolationSetting(kind) < kDetectionOff; }

    /// Whether even ICMP need not be captured: the option is on and both ping detections are off.
    bool IsMonitoredOnly() const;

    bool ShowsUserStatistics() const { return userViewLayout < 2; }

    /// Stores the domain-controller order and returns it.
    std::array<uint8_t, 2> SavePdcOrder();

    String recentUser;
    Number workspaceId;

    Number statisticsFrames;
    Number statisticsIntervalMinutes;

    Number autosaveMinutes;
    Number switchOnDays;  ///< bit 0 is Monday
    Flag switchEnabled;
    Number switchAtMinute;

    Flag detectNewClient;
    Flag detectNewServer;

    Flag useSmtp;
    String smtpServer;
    String emailAddress;

    Export telemate;
    Export webTrends;

    Number consolePort;
    Locked<std::array<uint8_t, 2>> pdcOrder;

    Flag autostart;
    Flag autoLogin;
    Flag scheduling;
    Number checkMailHtml1;
    Number checkMailHtml2;
    Flag checkAttachedZipFiles;
    Flag activeDnsResolving;
    Flag multipleResolvingAttempts;
    Flag doNotResolveClassA;
    Flag showMacForDynamicIp;
    Flag otherProtocolsInReports;
    Flag monitoredServicesOnly;
    Flag emailNotification;
    String defaultBlockMessage;
    Number userViewLayout;
    Flag showNewActivityTab;
    Flag showRecentActivityTab;
    Flag showOtherServicesTab;
    Flag showInternalStatistics;
    Flag autoRefresh;
    Number autoRefreshSeconds;
    Flag blockDoom;
    Flag blockQuake;
    Flag stealthBlocking;
    Flag netCardPolling;
    Number deleteLogsDays;
    Number clearAlertsDays;
    Flag saveOtherActivityOnClear;
    Number specialAlertIntervalSeconds;
    Size maxSmtpFragment;  ///< bytes
    Size maxPopFragment;
    Number maxBufferLength;
    /// The time-out of a session that has data, where its protocol sets none of its own.
    Number sessionTimeoutMinutes;

private:
    struct HelperSlot {
        String path;
        String commandLine;
    };

    template <class Visitor>
    void VisitStored(Visitor visit);
    void ReadDerived();

    CRegProfile& m_settings;
    std::array<HelperSlot, 10> m_helpers;
    std::array<std::atomic<uint32_t>, kViolationKindCount> m_violationSettings;
    std::atomic<uint64_t> m_revision = 0;
};

}  // namespace ql
