#include "actions/export/AuditSubmission.h"

#include "actions/AlertTexts.h"
#include "actions/RuleDirectory.h"
#include "platform/Error.h"
#include "platform/SystemLog.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

constexpr uint32_t kStatus = 3;
constexpr size_t kLongestAccount = 254;

// The field is all zeros before.
template <size_t kSize>
void Fill(char (&field)[kSize], std::string_view text) {
    text.copy(field, kSize - 1);
}

AuditSubmitRecord DescribeRecord(const AlertTexts& alert) {
    AuditSubmitRecord record{};
    const std::string account = OneLine(alert.UserText(alert.Packet().ntUserId)).substr(0, kLongestAccount);
    const size_t backslash = account.find('\\');
    if (backslash != std::string::npos) Fill(record.domain, account.substr(0, backslash));
    Fill(record.user, backslash != std::string::npos ? account.substr(backslash + 1) : account);
    record.status = kStatus;
    record.time = static_cast<uint32_t>(Clock::Now());
    Fill(record.product, "Quenderlane");
    Fill(record.computer, LocalHostName());
    if (const auto event = alert.Tables().rules.DescribeEvent(alert.Packet().eventId))
        record.conditionType = event->conditionType;
    return record;
}

std::string UrlText(const AlertTexts& alert) {
    const ActionPacket& packet = alert.Packet();
    return Format("%s%s:%d%s", alert.MiscText(packet.urlSchemeId), alert.Tables().servers.GetNameById(packet.urlHostId),
                  packet.urlPort, alert.MiscText(packet.urlPathId));
}

}  // namespace

AuditSubmission DescribeForAudit(const AlertTexts& alert, uint8_t severity, std::string_view category,
                                 std::string_view message) {
    AuditSubmission submission{.record = DescribeRecord(alert)};
    submission.record.severity = severity;
    Fill(submission.record.category, category);
    Fill(submission.record.message, message);

    const ActionPacket& packet = alert.Packet();
    const auto add = [&](const char* name, std::string_view value) {
        submission.fields.emplace_back(name, OneLine(value));
    };
    add("QZ3_ClientDNSName", alert.ClientName());
    add("QZ3_ServerDNSName", alert.ServerName());
    add("QZ3_ClientPort", std::to_string(packet.clientPort));
    add("QZ3_ServerPort", std::to_string(packet.serverPort));
    add("QZ3_ServiceName", packet.serviceName);
    if (packet.userId > 0) add("QZ3_UserName", alert.UserText(packet.userId));
    add("QZ3_StartTime", FormatAlertTime(packet.startTime));
    if (packet.endTime >= packet.startTime) add("QZ3_EndTime", FormatAlertTime(packet.endTime));
    if (packet.recipientId > 0) add("QZ3_RcptName", alert.UserText(packet.recipientId));
    if (packet.senderId > 0) add("QZ3_SenderName", alert.UserText(packet.senderId));
    if (!packet.virusName.empty()) add("QZ3_VirusName", packet.virusName);
    if (packet.realServerId != 0) add("QZ3_ProxyName", alert.ProxyName());
    if (packet.urlSchemeId != 0) add("QZ3_URL", UrlText(alert));
    if (packet.newsgroupId > 0) add("QZ3_NewsGroupName", alert.MiscText(packet.newsgroupId));
    if (const std::optional<std::string> event = alert.EventName()) add("QZ3_EventName", *event);
    add("QZ3_ClientIP", packet.clientIp.ToString());
    add("QZ3_ServerIP", packet.serverIp.ToString());
    return submission;
}

void AuditLibrary::Submit(const AuditSubmission& submission) {
    if (!m_module) Load();
    if (!m_submit) return;

    std::vector<AuditField> fields;
    for (const auto& [name, value] : submission.fields) fields.push_back({name, value.c_str()});
    fields.push_back({nullptr, nullptr});
    const int result =
        m_submit(submission.host.c_str(), submission.port, submission.monitor, &submission.record, fields.data());
    if (result != 0) m_failures.Write("GVSubmit returned %d.\r\n", result);
}

void AuditLibrary::Load() {
    try {
        m_module.emplace((m_folder.empty() ? OwnProgramPath().parent_path() : m_folder) / "libgvsubmit.so");
    } catch (const Error&) {
        return m_failures.Write("Error uploading gvsubmit.dll.\r\n");
    }
    m_submit = m_module->Find<AuditSubmitFunction>("GV_Submit");
    if (!m_submit) m_failures.Write("Error getting ptr to GV_Submit.\r\n");
}

}  // namespace ql
