// What a session tells the active sessions window, and how it answers that window's commands.
#include "capture/session/NSession.h"

#include "capture/session/SessionTable.h"
#include "core/Notices.h"
#include "rules/Service.h"

#include <utility>

namespace ql {

void CNSession::PostNewSession() {
    if (!m_open) return;
    if (!std::exchange(m_listed, true)) m_flow.Table().AddSession(*this);

    const auto& [protocol, client, server, user] = Endpoints();
    const CService& service = GetService();
    Context().notices.Post(notice::SessionStarted{{
        .clientStation = client.station,
        .serverStation = server.station,
        .clientIp = client.ip,
        .serverIp = server.ip,
        .clientMac = client.mac,
        .serverMac = server.mac,
        .clientPort = client.port,
        .serverPort = server.port,
        .sessionId = m_id,
        .bytes = Saturate32(m_data.TotalBytes()),
        .startTime = static_cast<uint32_t>(m_startTime),
        .lastActivity = static_cast<uint32_t>(m_lastActivity),
        .serviceId = service.id,
        .sessionType = service.GetSessionType(),
        .otherServiceId = service.OtherServiceId(),
        .isTcp = protocol == IpProtocol::Tcp,
    }});
}

void CNSession::PostSessionEnd() {
    if (!std::exchange(m_listed, false)) return;
    m_flow.Table().RemoveSession(m_id);
    Context().notices.Post(notice::SessionEnded{m_id});
}

void CNSession::OnCommand(SessionCommand command) {
    if (command == SessionCommand::Show) return ShowSession();
    const bool done = command == SessionCommand::Kill ? KillSession() : LogSession();
    if (!done) Context().notices.Post(notice::SessionCommandFailed{m_id, command});
}

void CNSession::ShowSession() {
    if (!m_data.All().IsEmpty()) WriteToSessionFile();
    Context().notices.Post(notice::SessionShown{m_id, m_data.Log().GetId()});
}

void CNSession::PostDataDump() {
    SessionLog& log = m_data.Log();
    notice::SessionDataDump dump{.sessionId = m_id, .logId = log.GetId(), .fileEnd = log.GetSize(), .entries = {}};
    const FragmentList& fragments = m_data.InMemory();
    for (FragmentNumber number = log.WrittenEnd(); number < fragments.End(); ++number) {
        const CFragment fragment = fragments.At(number);
        Append(dump.entries, BytesOf(LogRecordHeader{GetRecordType(fragment), Saturate32(fragment.text.size())}));
        Append(dump.entries, AsBytes(fragment.text));
    }
    Context().notices.Post(std::move(dump));
}

}  // namespace ql
