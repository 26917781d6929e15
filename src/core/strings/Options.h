// The texts of the options sheet and its pages.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry OptionsCaption{11539, "Options"};
inline constexpr StringEntry RestartQuestion{
    11609, "The changes you made require program reinitialization.\nApply changes now?"};
inline constexpr StringEntry NetworkChangeQuestion{
    11738,
    "You have changed your network configuration -\nto apply the changes the tracing must be paused and the logged "
    "data must be cleared.\nDo you want to continue?"};
inline constexpr StringEntry ViewOnlyOptions{
    11762, "Quenderlane-3 is running in a view-only mode.\nYour changes will not be saved."};
inline constexpr StringEntry DefineLocalNetwork{12237, "Please define the Local Network."};
inline constexpr StringEntry OctetRange{11726, "Please enter an integer between 0 and 255."};
inline constexpr StringEntry IpAddressColumn{11724, "IP Address"};
inline constexpr StringEntry SubnetMaskColumn{11725, "Subnet Mask"};

// The Preferences page: label and description of each row.
inline constexpr StringEntry ShowHttpBinaries{11636, "Show HTTP binaries"};
inline constexpr StringEntry ShowHttpBinariesHint{
    11637, "Displays binary files transmitted by HTTP protocols in unformatted view."};
inline constexpr StringEntry DetectNewClient{11640, "Detect new client network activity"};
inline constexpr StringEntry DetectNewClientHint{
    11641,
    "Displays a list of new network activities for clients detected by Quenderlane. The information appears in the "
    "Statistics Window."};
inline constexpr StringEntry DetectNewServer{11642, "Detect new server network activity"};
inline constexpr StringEntry DetectNewServerHint{
    11643,
    "Displays a list of new network activity for servers detected by Quenderlane. The information appears in the "
    "Statistics window. "};
inline constexpr StringEntry StartAutomatically{11696, "Start tracing automatically"};
inline constexpr StringEntry StartAutomaticallyHint{
    11697, "Automatically starts monitoring network activity when Quenderlane-3 is activated. "};
inline constexpr StringEntry IncludeInternalClients{11727, "Include Internal Clients"};
inline constexpr StringEntry IncludeInternalClientsHint{
    11733, "Includes all internal network clients in monitoring, provided that the local network is defined. "};
inline constexpr StringEntry IncludeExternalClients{11728, "Include External Clients"};
inline constexpr StringEntry IncludeExternalClientsHint{
    11734, "Includes external network clients in monitoring, provided that the local network is defined."};
inline constexpr StringEntry IncludeInternalServers{11729, "Include Internal Servers"};
inline constexpr StringEntry IncludeInternalServersHint{
    11735, "Includes all internal servers in monitoring, provided that the local network is defined. "};
inline constexpr StringEntry IncludeExternalServers{11730, "Include External Servers"};
inline constexpr StringEntry IncludeExternalServersHint{
    11736, "Includes external servers in monitoring, provided that the local network is defined. "};
inline constexpr StringEntry ReportScheduling{11795, "Enable reports scheduling"};
inline constexpr StringEntry ReportSchedulingHint{
    11796, "Enables automatic activation of the Report Scheduler application when Quenderlane-3 is activated. "};
inline constexpr StringEntry ActiveDns{11895, "Enable \"active\" DNS name resolving"};
inline constexpr StringEntry ActiveDnsHint{
    11896, "Enables Quenderlane-3 to issue DNS resolving requests to resolve all network IP addresses."};
inline constexpr StringEntry MultipleResolving{12255, "Enable multiple name resolving attempts"};
inline constexpr StringEntry MultipleResolvingHint{
    12256,
    "Enables Quenderlane-3 to issue multiple DNS resolving attempts to resolve those IP addresses that were not "
    "resolved in the first attempt."};
inline constexpr StringEntry ShowMac{12291, "Show MAC (instead of IP) in dynamic IP environment"};
inline constexpr StringEntry ShowMacHint{
    12292, "Shows the MAC address instead of the IP address (usual case) when there is no DNS resolving."};
inline constexpr StringEntry EmailNotification{12278, "Enable E-mail notification"};
inline constexpr StringEntry EmailNotificationHint{
    12279, "Enables sending of Email notifications to users whose Email messages were logged by Quenderlane."};
inline constexpr StringEntry RecoverWorkspace{12265, "Recover workspace automatically"};
inline constexpr StringEntry RecoverWorkspaceHint{
    12266,
    "Automatically invokes the Admin application for workspace recovery after abnormal termination of Quenderlane."};
inline constexpr StringEntry OtherProtocolsInReports{12280, "Enable \"Other protocols\" statistics in reports"};
inline constexpr StringEntry OtherProtocolsInReportsHint{
    12281,
    "Includes statistics about all protocols (other than HTTP, FTP, Telnet, SNMP, POP, IMAP and NNTP) in the "
    "statistic reports Quenderlane-3 generates."};
inline constexpr StringEntry MonitoredOnly{12282, "Show stat. data for monitored services only"};
inline constexpr StringEntry MonitoredOnlyHint{
    12283, "Shows statistics only for those services monitored by Quenderlane-3 rules."};
inline constexpr StringEntry StealthBlocking{12494, "\"Stealth\" blocking"};
inline constexpr StringEntry StealthBlockingHint{
    12495,
    "Check this option if your network routing, bridge or firewall doesn't pass Quenderlane blocking messages "
    "correctly.\nChecking this option disables the IP and MAC spoofing tests."};

// The Advanced page: label and hint of each row.
inline constexpr StringEntry StatisticFrames{11618, "Number of Statistic Frames"};
inline constexpr StringEntry StatisticFramesHint{
    11619,
    "Number of internal statistics frames that Quenderlane-3 uses to build the Statistics database. To choose the "
    "time range of the database, multiply the number of statistic frames by the statistics update interval."};
inline constexpr StringEntry StatisticsInterval{11620, "Statistics update interval (min)"};
inline constexpr StringEntry StatisticsIntervalHint{
    11621, "The interval at which Quenderlane-3 updates the statistic frames. Default is 120 min."};
inline constexpr StringEntry AutosaveInterval{11624, "Autosave time interval (min)"};
inline constexpr StringEntry AutosaveIntervalHint{
    11625,
    "Time interval for automatic saving of the event and statistics databases. Do not change this value without "
    "prior consultation with Vantrel's Technical Support Group."};
inline constexpr StringEntry SessionTimeout{11626, "Session timeout (min)"};
inline constexpr StringEntry SessionTimeoutHint{
    11627,
    "The amount of time allowed to pass without any activity between a client and a server, before Quenderlane-3 "
    "considers the session expired."};
inline constexpr StringEntry TraceFileSize{11628, "Trace file size (MB)"};
inline constexpr StringEntry TraceFileSizeHint{
    11629,
    "Internal trace file size. Do not change this value without prior consultation with Vantrel's Technical "
    "Support Group."};
inline constexpr StringEntry MinDiskSpace{11630, "Minimum available disk space (%)"};
inline constexpr StringEntry MinDiskSpaceHint{
    11631,
    "The minimum percentage of free disk space available on the Quenderlane-3 Machine. If disk space drops below "
    "this value, Quenderlane sends an alert."};
inline constexpr StringEntry MaxDroppedPackets{11632, "Maximum dropped packets per min"};
inline constexpr StringEntry MaxDroppedPacketsHint{
    11633, "The maximum number of incorrect packets Quenderlane-3 can process before sending an alert."};
inline constexpr StringEntry RefreshInterval{11767, "View refresh time interval (sec)"};
inline constexpr StringEntry RefreshIntervalHint{
    11768, "The interval in seconds between two consecutive updates of the active session log view."};
inline constexpr StringEntry MaxSmtpContent{12451, "Maximum SMTP content length (kB)"};
inline constexpr StringEntry MaxSmtpContentHint{
    12453,
    "The maximum size for a single SMTP message. Do not change this value without prior consultation with "
    "Vantrel's Technical Support Group."};
inline constexpr StringEntry MaxPopContent{12452, "Maximum POP content length (kB)"};
inline constexpr StringEntry MaxPopContentHint{
    12454,
    "The maximum size for a single POP message. Do not change this value without prior consultation with "
    "Vantrel's Technical Support Group."};
inline constexpr StringEntry MaxTcpBuffer{12459, "Maximum TCP buffer length (Bytes)"};
inline constexpr StringEntry MaxTcpBufferHint{
    12460,
    "The maximum size for a single TCP fragment. Do not change this value without prior consultation with "
    "Vantrel's Technical Support Group."};

// The Block, Email and Helpers pages.
inline constexpr StringEntry EnterSmtpServer{12414, "Please enter SMTP server IP address or host name."};
inline constexpr StringEntry FtpClientHelper{11644, "FTP Client"};
inline constexpr StringEntry TelnetHelper{11645, "Telnet"};
inline constexpr StringEntry WwwBrowserHelper{11646, "WWW Browser"};
inline constexpr StringEntry ServerNameToken{11647, "$(ServerName)"};
inline constexpr StringEntry FullUrlToken{12490, "$(FullURL)"};

// The Communications page and the link key.
inline constexpr StringEntry ConsoleClientMissing{1258, "QZ central agent is not installed on this computer"};
inline constexpr StringEntry SelectPhoneLine{12466, "Please select phone line"};
inline constexpr StringEntry InvalidPhoneNumber{12467, "Please define a valid phone number"};
inline constexpr StringEntry InvalidEncryptionKey{12475, "Invalid encryption key entered"};
inline constexpr StringEntry ReenterEncryptionKey{12476, "Please re-enter encryption key"};

// The workstation users and the agents.
inline constexpr StringEntry DcNameColumn{12478, "DC Name"};
inline constexpr StringEntry PortColumn{12480, "Port"};
inline constexpr StringEntry AddDomainController{12482, "Add Domain Controller to List"};
inline constexpr StringEntry EditDomainController{12483, "Edit Domain Controller Properties"};
inline constexpr StringEntry DomainControllerNotListed{12484, "Domain controller %s is not in the list."};
inline constexpr StringEntry DomainControllerPresent{12485, "Domain controller %s already present."};
inline constexpr StringEntry DcNameEmpty{12486, "DC name shouldn't be empty."};
inline constexpr StringEntry DeleteStationQuestion{12487, "Delete station %s from the list?"};
inline constexpr StringEntry NoDomainController{12489, "No domain controller defined. "};
inline constexpr StringEntry ConnectionEstablished{12492, "Connection already established."};

}  // namespace ql::Str
