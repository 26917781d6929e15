#include "rules/content/VirusCheck.h"

#include <unistd.h>

#include <algorithm>

#include "actions/ActionList.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "engines/OemsDll.h"
#include "rules/RuleCodes.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

constexpr size_t kNamesBetweenChecks = 1024;

constexpr size_t kMostWaitingPackets = 50000;

constexpr SessionType kMessageSessions[] = {SessionType::Pop3, SessionType::Smtp,        SessionType::Imap,
                                            SessionType::Nntp, SessionType::NntpPosting, SessionType::NntpIncoming};

struct Consequence {
    EventId eventId;
    int32_t actionSpecId;
};

/// In the order of MailFinding::Kind.
constexpr Consequence kConsequences[] = {
    {.eventId = BuiltInEvent::kVirus, .actionSpecId = BuiltInActionSpec::kVirus},
    {.eventId = BuiltInEvent::kActiveMail, .actionSpecId = BuiltInActionSpec::kActiveMail},
    {.eventId = BuiltInEvent::kLongAttachmentName, .actionSpecId = BuiltInActionSpec::kLongAttachmentName}};

/// Beyond this much, a message is checked in its beginning only: the scanner would give up on so large a file anyway,
/// and the check holds the message and one decoded attachment in memory.
constexpr uint64_t kLongestCheckedMessage = uint64_t{128} << 20;

constexpr std::initializer_list<LogRecordType> kMessageRecords = {LogRecordType::ClientMessage,
                                                                  LogRecordType::ServerMessage};

/// The bytes that the records of the message's type hold in all.
uint64_t MessageLength(SessionFile& log) {
    uint64_t length = 0;
    bool more = log.FindRecord(kMessageRecords);
    for (const LogRecordType type = log.GetRecordType(); more; more = log.NextRecord()) {
        if (log.GetRecordType() == type) length += log.GetRecordLength();
    }
    return length;
}

/// A long message lies in several records. It is read into a text of its own size, once.
std::string ReadMessage(SessionLogFolder& logs, LogId id) {
    SessionFile log(logs);
    if (log.OpenById(id) != LogOpenResult::Opened) {
        TraceWrite("VirusCheck:wait to open msg file  = %x\r\n", id);
        return {};
    }
    const uint64_t length = MessageLength(log);
    if (length > kLongestCheckedMessage) {
        TraceWrite("VirusCheck: only the first %d MB of the message in file %x are checked",
                   kLongestCheckedMessage >> 20, id);
    }
    std::string message(std::min(length, kLongestCheckedMessage), '\0');
    size_t filled = 0;
    bool more = log.FindRecord(kMessageRecords);
    for (const LogRecordType type = log.GetRecordType(); more && filled < message.size(); more = log.NextRecord()) {
        if (log.GetRecordType() != type) continue;
        const size_t wanted = std::min<size_t>(log.GetRecordLength(), message.size() - filled);
        const size_t read = log.ReadRecordData(
            0, MutableBytes(reinterpret_cast<uint8_t*>(message.data()), message.size()).subspan(filled, wanted));
        if (read != wanted) {
            TraceWrite("VirusCheck:Error reading from File = %x,RecLength %d,Read %d\r\n", id, log.GetRecordLength(),
                       read);
            break;
        }
        filled += read;
    }
    message.resize(filled);
    return message;
}

}  // namespace

CVirusCheck::CVirusCheck(const Options& options, COemsDll& engines, SessionLogFolder& logs, const CActionList& actions,
                         ActionSink& executer)
    : m_options(options),
      m_engines(engines),
      m_logs(logs),
      m_actions(actions),
      m_executer(executer),
      m_thread(StartThread("VirusCheck", [this](const std::stop_token& stop) { Run(stop); })) {}

CVirusCheck::~CVirusCheck() {
    Stop();
}

bool CVirusCheck::NeedsCheck(const EventRecord& record) const {
    return m_options.checkMailHtml1 != 0 && record.logId != kNoLog &&
           std::ranges::count(kMessageSessions, record.sessionType) > 0;
}

bool CVirusCheck::AddAction(ActionPacket packet) {
    if (NeedsCheck(packet.record)) {
        if (const std::lock_guard lock(m_mutex); !m_stopped && m_waiting.size() < kMostWaitingPackets) {
            m_waiting.push_back(std::move(packet));
            m_changed.notify_all();
            return true;
        }
        if (m_overflowThrottle.Allow()) TraceWrite("VirusCheck: stopped or overloaded; messages go on unchecked.");
    }
    return m_executer.AddAction(std::move(packet));
}

void CVirusCheck::ListViruses(VirusVisitor visit, std::function<void()> finished) {
    const std::lock_guard lock(m_mutex);
    m_listRequests.push_back({std::move(visit), std::move(finished)});
    m_changed.notify_all();
}

void CVirusCheck::Flush(Duration patience) {
    std::unique_lock lock(m_mutex);
    if (m_changed.wait_for(lock, patience, [this] { return !m_current && m_waiting.empty(); })) return;
    if (m_current) m_waiting.push_front(*std::exchange(m_current, std::nullopt));
    TraceWrite("VirusCheck: out of time; %d messages go on unchecked.", m_waiting.size());
    for (ActionPacket& packet : std::exchange(m_waiting, {})) m_executer.AddAction(std::move(packet));
    m_changed.notify_all();
}

void CVirusCheck::Clear() {
    const std::lock_guard lock(m_mutex);
    m_waiting.clear();
    m_current.reset();
    m_changed.notify_all();
}

void CVirusCheck::Stop(Duration patience) {
    if (const std::lock_guard lock(m_mutex); std::exchange(m_stopped, true)) return;
    Flush(patience);
    m_thread.RequestStop();
}

void CVirusCheck::Run(const std::stop_token& stop) {
    TraceWrite("VirusCheck thread started. ID = %x\r\n", gettid());
    std::unique_lock lock(m_mutex);
    const auto hasWork = [this] { return !m_listRequests.empty() || !m_waiting.empty(); };
    while (m_changed.wait(lock, stop, hasWork) && !stop.stop_requested()) {
        if (m_listRequests.empty()) {
            CheckNext(lock);
            continue;
        }
        const ListRequest request = std::move(m_listRequests.front());
        m_listRequests.pop_front();
        lock.unlock();
        // The list may hold millions of names: the mail that arrives meanwhile is checked between them.
        size_t listed = 0;
        m_engines.AvVirInfo([&](std::string_view name, uint32_t flags) {
            if (stop.stop_requested() || !request.visit(name, flags)) return false;
            if (++listed % kNamesBetweenChecks == 0) {
                lock.lock();
                while (!m_waiting.empty() && !stop.stop_requested()) CheckNext(lock);
                lock.unlock();
            }
            return true;
        });
        if (request.finished) request.finished();
        lock.lock();
    }
    lock.unlock();
    m_engines.AvUninit();
}

void CVirusCheck::CheckNext(std::unique_lock<std::mutex>& lock) {
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    const EventRecord record = m_current->record;
    lock.unlock();
    const auto finding = CheckSession(record);
    lock.lock();
    if (!m_current) return;
    if (finding) ApplyFinding(*finding, *m_current);
    m_executer.AddAction(*std::exchange(m_current, std::nullopt));
    m_changed.notify_all();
}

std::optional<MailFinding> CVirusCheck::CheckSession(const EventRecord& record) const try {
    const MailCheckOptions options{.words = {static_cast<uint32_t>(m_options.checkMailHtml1.load()),
                                             static_cast<uint32_t>(m_options.checkMailHtml2.load())},
                                   .unpackArchives = m_options.checkAttachedZipFiles};
    return CheckMessage(ParseMailMessage(ReadMessage(m_logs, record.logId)), options, m_engines);
} catch (const std::bad_alloc&) {
    TraceWrite("VirusCheck:Failed to allocate buffer. File  = %x\r\n", record.logId);
    return std::nullopt;
}

void CVirusCheck::ApplyFinding(const MailFinding& finding, ActionPacket& packet) const {
    const Consequence consequence = kConsequences[static_cast<size_t>(finding.kind)];
    ActionPtr action = m_actions.FindBySpecId(consequence.actionSpecId);
    if (!action) return;
    packet.action = std::move(action);
    packet.eventId = packet.record.eventId = consequence.eventId;
    if (finding.kind == MailFinding::Kind::ActiveContent) {
        packet.contentFlags = finding.content.flags;
        packet.contentDetail = finding.content.detail;
    } else {
        packet.virusName = finding.text;
    }
}

}  // namespace ql
