// The user's commands that need a right, and the windows that offer them.
#pragma once

namespace ql {

enum class WindowKind {
    MainFrame,
    ContentView,
    SessionTree,
    ActiveSessions,
    DetailFrame,
    AlertList,
    ViolationList,
    Statistics,
    RecentActivity,
    OtherServices,
    NewActivity,
};

enum class Command {
    /// Any command that every logged-on user may give.
    Unrestricted = 0,
    Close = 1,

    DeleteSessions = 32778,
    TakeSnapshot = 32779,
    ResetStatistics = 32794,
    MonitorRules = 32797,
    ExcludeServices = 32799,
    Definitions = 32800,
    TerminateSession = 32808,
    ClearList = 32814,
    Options = 32822,
    Pause = 32830,
    Save = 32833,
    CopyStatistics = 32834,
    StartReporter = 32836,
    ClearView = 32840,
    DefineBlocker = 32842,
    SendEmailNotification = 32843,
    ViewSessionLog = 32844,
    Query = 32848,
    OpenWorkspace = 32851,
    SaveWorkspace = 32852,
    DefineRuleForActivity = 32853,
    NewWorkspace = 32856,
    SwitchWorkspace = 32862,
    SetNickname = 32863,
    DeleteAlerts = 32872,
    DeleteViolations = 32875,
    DefineUrlBlocker = 32879,
    StartReportScheduler = 32886,
    IntrusionRules = 32890,
    DetectionRules = 32891,
    MailContentRules = 32892,
    BlockDoom = 32894,
    BlockQuake = 32895,
    ToggleRule = 32897,
    ExcludeActivity = 32898,
    UrlRules = 32900,
    CustomizeUrlList = 32905,
    UpdateVirusLibrary = 32918,
    UpdateUrlList = 32919,
    ChangeStationMac = 32925,
    DefineRuleForService = 32927,
    ExcludeService = 32928,
    ChangeViolationMac = 32933,
    UpdateIntrusionRules = 32934,
    DeleteLogFiles = 32935,
    DisableBlocker = 32937,
    UrlCategories = 32938,
    ActiveContentRules = 32943,
    UserViewOptions = 32944,
    IgnorePair = 32957,
    EditRule = 32960,
    NTAccount = 32964,
    DeleteUnmarked = 32965,
    WorkstationUsers = 32968,
    Clear = 57600,
};

/// Whether only the administrator may give the command in that window.
bool NeedsAdministrator(WindowKind window, Command command);

}  // namespace ql
