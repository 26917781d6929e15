// The names that can stand in $(...), and their values.
#include "actions/Placeholders.h"
#include "actions/RuleDirectory.h"
#include "core/strings/Actions.h"
#include "engines/ContentCheckResult.h"

namespace ql {
namespace {

constexpr size_t kLongestRuleName = 255;

constexpr std::pair<uint32_t, StringEntry> kAppletFindings[] = {
    {AppletBehaviour::kReadFile, Str::AppletReadsFile},
    {AppletBehaviour::kWriteFile, Str::AppletWritesFile},
    {AppletBehaviour::kListen, Str::AppletListens},
    {AppletBehaviour::kConnect, Str::AppletConnects},
    {AppletBehaviour::kSend, Str::AppletSends},
    {AppletBehaviour::kReceive, Str::AppletReceives},
    {AppletBehaviour::kGetLocalInfo, Str::AppletGetsLocalInfo},
    {AppletBehaviour::kGetRemoteInfo, Str::AppletGetsRemoteInfo},
    {AppletBehaviour::kExecute, Str::AppletExecutes},
    {AppletBehaviour::kLoadLibrary, Str::AppletLoadsLibrary},
    {AppletBehaviour::kSetSecurityManager, Str::AppletSetsSecurityManager},
    {AppletBehaviour::kSetProperties, Str::AppletSetsProperties},
    {AppletBehaviour::kSetClassLoader, Str::AppletSetsClassLoader},
    {AppletBehaviour::kExit, Str::AppletExits},
};

// Of applets a web page tells what they attempt, a mail only that it refers to one.
std::string ActiveContent(const ActionPacket& packet, ContentCheckKind appletCheck) {
    if (packet.contentFlags == ActionPacket::kNotChecked) return {};
    const ContentCheckResult found = UnpackContentFlags({packet.contentFlags, packet.contentDetail});
    if (found.activeX) return Text(Str::FoundActiveX);
    if (found.javaScript) return Text(Str::FoundJavaScript);
    if (found.vbScript) return Text(Str::FoundVbScript);
    if (found.plugIn) return Text(Str::FoundPlugIn);
    if (found.kind != appletCheck) return {};
    if (found.kind == ContentCheckKind::Applet) return Text(Str::FoundAppletReference);
    for (const auto& [behaviour, text] : kAppletFindings) {
        if (found.appletBehaviour & behaviour) return Text(text);
    }
    return {};
}

std::string RuleName(const AlertTexts& alert) {
    if (!alert.Packet().HasEvent()) return {};
    return alert.Tables().rules.GetRuleStrings(alert.Packet().eventId).name.substr(0, kLongestRuleName);
}

std::string EndTime(const AlertTexts& alert) {
    const ActionPacket& packet = alert.Packet();
    // There it is the date of the last update, which lies before the alert.
    const bool isUpdateTime = packet.systemAlert == SystemAlert::OutdatedContent;
    return packet.startTime > packet.endTime && !isUpdateTime ? Text(Str::SessionInProgress)
                                                              : FormatAlertTime(packet.endTime);
}

template <auto kField>
std::string Address(const AlertTexts& alert) {
    return (alert.Packet().*kField).ToString();
}
template <auto kField>
std::string Number(const AlertTexts& alert) {
    return std::to_string(alert.Packet().*kField);
}
template <auto kField>
std::string Own(const AlertTexts& alert) {
    return alert.Packet().*kField;
}
template <auto kField>
std::string Misc(const AlertTexts& alert) {
    return alert.MiscText(alert.Packet().*kField);
}
template <auto kField>
std::string User(const AlertTexts& alert) {
    return alert.UserText(alert.Packet().*kField);
}
template <auto kGetter>
std::string Ask(const AlertTexts& alert) {
    return (alert.*kGetter)();
}
template <ContentCheckKind kAppletCheck>
std::string Content(const AlertTexts& alert) {
    return ActiveContent(alert.Packet(), kAppletCheck);
}

std::string StartTime(const AlertTexts& alert) {
    return FormatAlertTime(alert.Packet().startTime);
}
std::string Date(const AlertTexts& alert) {
    return FormatLocalTime(alert.Packet().startTime, "%d/%m/%Y");
}
std::string LogFile(const AlertTexts& alert) {
    return alert.Packet().hiddenContent ? "Hidden" : alert.LogPath();
}

constexpr Placeholder kPlaceholders[] = {
    {"ServiceName", "The protocol or service", Ask<&AlertTexts::ProtocolName>},
    {"ClientIP", "The client's IP address", Address<&ActionPacket::clientIp>},
    {"ClientMAC", "The client's MAC address", Address<&ActionPacket::clientMac>},
    {"ClientName", "The client's name", Ask<&AlertTexts::ClientName>},
    {"ServerIP", "The server's IP address", Address<&ActionPacket::serverIp>},
    {"ServerMAC", "The server's MAC address", Address<&ActionPacket::serverMac>},
    {"ServerName", "The server's name", Ask<&AlertTexts::ServerName>},
    {"Title", "The subject or page title", Misc<&ActionPacket::titleId>},
    {"UserName", "The user who logged in", User<&ActionPacket::userId>},
    {"SenderName", "The sender of the mail", User<&ActionPacket::senderId>},
    {"RecipientName", "The recipient of the mail", User<&ActionPacket::recipientId>},
    {"RuleName", "The rule that matched", RuleName},
    {"StartTime", "When the session began", StartTime},
    {"EndTime", "When the session ended", EndTime},
    {"URL", "The path of the URL", Misc<&ActionPacket::urlPathId>},
    {"Date", "The day the session began", Date},
    {"DB", "The outdated content database", Own<&ActionPacket::outdatedDatabase>},
    {"ProxyName", "The proxy's name", Ask<&AlertTexts::ProxyName>},
    {"VirusName", "The virus, or the overlong attachment name", Own<&ActionPacket::virusName>},
    {"ActiveHtmlContent", "The active content of the web page", Content<ContentCheckKind::AppletBehaviour>},
    {"MailActiveContent", "The active content of the mail", Content<ContentCheckKind::Applet>},
    {"LogFileID", "The path of the session's log", LogFile},
    {"TotalClientBytes", "The bytes that the client sent", Number<&ActionPacket::clientBytes>},
    {"TotalServerBytes", "The bytes that the server sent", Number<&ActionPacket::serverBytes>},
    {"ClientPort", "The client's port", Number<&ActionPacket::clientPort>},
    {"ServerPort", "The server's port", Number<&ActionPacket::serverPort>},
    {"NTUserName", "Who is logged on at the client", User<&ActionPacket::ntUserId>},
    {"FullURL", "The whole URL", Ask<&AlertTexts::FullUrl>},
    {"HostName", "The host that the client asked for", Misc<&ActionPacket::hostNameId>},
};

}  // namespace

std::span<const Placeholder> AllPlaceholders() {
    return kPlaceholders;
}

}  // namespace ql
