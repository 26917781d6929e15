#include "protocols/addresses/AddrTable.h"

#include <unistd.h>

#include <algorithm>

#include "core/Options.h"
#include "core/Trace.h"
#include "mail/MailMessage.h"
#include "outbox/OutBox.h"
#include "store/log/SessionFile.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

constexpr size_t kMaxAddress = 511;
constexpr uint32_t kMaxHeader = 1 << 20;
constexpr Duration kLockWait = 100s;

/// A bare mailbox comes before all domains.
std::string DomainFirst(std::string_view address) {
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos) return ' ' + ToLower(address);
    return ToLower(address.substr(at + 1)) + '@' + ToLower(address.substr(0, at));
}

/// Enough of the log's message to hold its header.
ByteBuffer ReadMessageStart(SessionLogFolder& logs, LogId id, LogRecordType type) {
    SessionFile log(logs);
    if (log.OpenById(id, LogAccess::Read, kLockWait) != LogOpenResult::Opened) {
        TraceWrite("AddrTbl:wait to open msg file  = %x\r\n", id);
        return {};
    }
    if (!log.FindRecord({type})) return {};
    ByteBuffer start(std::min(log.GetRecordLength(), kMaxHeader));
    const size_t read = log.ReadRecordData(0, start);
    if (read == start.size()) return start;
    TraceWrite("AddrTbl:Error reading from File = %x,RecLength %d,Read %d\r\n", id, log.GetRecordLength(), read);
    return {};
}

}  // namespace

CAddrTable::CAddrTable(const Options& options, SessionLogFolder& logs, const CStationTable& clients,
                       const CStationTable& servers)
    : m_options(options),
      m_logs(logs),
      m_clients(clients),
      m_servers(servers),
      m_thread(StartThread("EMAddrTbl", [this](const std::stop_token& stop) { Run(stop); })) {}

bool CAddrTable::OnMailRecord(const EventRecord& record) {
    const SessionType type = record.sessionType;
    const bool isMail = type == SessionType::Smtp || type == SessionType::Pop3 || type == SessionType::Imap;
    const bool isWholeDialogue = record.serviceOrActivity != 0;
    if (!isMail || isWholeDialogue || record.logId == kNoLog) return false;
    if (!m_clients.IsStationIncluded(record.client) || !m_servers.IsStationIncluded(record.server)) return false;
    m_queue.InsertTail({.log = record.logId, .sentByClient = type == SessionType::Smtp});
    return true;
}

void CAddrTable::Run(const std::stop_token& stop) {
    TraceWrite("EMAddrTbl thread started. ID = %x\r\n", gettid());
    while (!stop.stop_requested()) {
        if (m_queue.Wait(kForever, stop)) ReadNextMessage();
    }
}

void CAddrTable::Flush() {
    while (ReadNextMessage()) {
    }
}

void CAddrTable::DropQueuedMessages() {
    m_queue.RemoveAll();
    Flush();  // waits for the one that is being read
}

bool CAddrTable::ReadNextMessage() {
    const std::lock_guard lock(m_reading);
    const std::optional<QueuedMessage> message = m_queue.RemoveHead();
    if (message && m_options.emailNotification) ParseMessageFile(*message);
    return message.has_value();
}

void CAddrTable::ParseMessageFile(QueuedMessage message) {
    const LogRecordType type = message.sentByClient ? LogRecordType::ClientMessage : LogRecordType::ServerMessage;
    const MailEnvelope envelope = ParseMailHeader(AsText(ReadMessageStart(m_logs, message.log, type)));
    if (!envelope.from.empty()) AddAddress(FormatMailAddress(envelope.from.front()));
    for (const MailAddress& address : envelope.to) AddAddress(FormatMailAddress(address));
    for (const MailAddress& address : envelope.cc) AddAddress(FormatMailAddress(address));
}

AddressId CAddrTable::AddAddress(std::string_view text) {
    text = text.substr(0, kMaxAddress);
    if (text.empty() || std::ranges::any_of(text, IsControl)) return kNoAddress;
    const std::lock_guard lock(m_mutex);
    if (const std::optional<AddressId> known = m_book.FindId(text)) return *known;
    const AddressId id = m_book.Add(text);
    m_pending |= id != kNoAddress;
    return id;
}

std::optional<std::string> CAddrTable::GetAddressText(AddressId id) {
    const std::lock_guard lock(m_mutex);
    const AddressBook::Entry* entry = m_book.Find(id);
    return entry ? std::optional(entry->text) : std::nullopt;
}

bool CAddrTable::IsEmpty() const {
    const std::lock_guard lock(m_mutex);
    return m_book.Entries().empty();
}

bool CAddrTable::IsPending() const {
    const std::lock_guard lock(m_mutex);
    return m_pending;
}

std::vector<AddressChoice> CAddrTable::FillListBox() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::string, const AddressBook::Entry*>> byDomain;
    for (const AddressBook::Entry& entry : m_book.Entries()) {
        if (!entry.notified) byDomain.emplace_back(DomainFirst(entry.text), &entry);
    }
    // Stable, so that the addresses of one domain keep the order in which they came.
    std::ranges::stable_sort(byDomain, {}, [](const auto& keyed) -> const std::string& { return keyed.first; });
    std::vector<AddressChoice> list;
    list.reserve(byDomain.size());
    for (const auto& [key, entry] : byDomain) list.push_back({.id = entry->id, .address = entry->text});
    m_pending = false;
    return list;
}

std::vector<std::string> CAddrTable::GetCheckedRecipients(std::span<const AddressChoice> list) {
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> recipients;
    for (const AddressChoice& choice : list) {
        m_pending |= !choice.checked;
        if (!choice.checked) continue;
        recipients.push_back(choice.address);
        if (AddressBook::Entry* entry = m_book.Find(choice.id)) entry->notified = true;
    }
    return recipients;
}

bool CAddrTable::SendNotification(COutBox& outbox, std::vector<std::string> recipients, std::string subject,
                                  std::string text) const {
    return !recipients.empty() && outbox.AddEMail({.useSmtp = m_options.useSmtp,
                                                   .server = m_options.smtpServer.Get(),
                                                   .sender = m_options.emailAddress.Get(),
                                                   .recipients = std::move(recipients),
                                                   .subject = std::move(subject),
                                                   .text = std::move(text)});
}

bool CAddrTable::NotifyChecked(COutBox& outbox, std::span<const AddressChoice> list, std::string subject,
                               std::string text) {
    std::vector<std::string> recipients;
    for (const AddressChoice& choice : list) {
        if (choice.checked) recipients.push_back(choice.address);
    }
    if (!SendNotification(outbox, std::move(recipients), std::move(subject), std::move(text))) return false;
    GetCheckedRecipients(list);
    return true;
}

void CAddrTable::SetPending() {
    const std::lock_guard lock(m_mutex);
    m_pending = true;
}

ByteBuffer CAddrTable::Save() const {
    const std::lock_guard lock(m_mutex);
    return m_book.Save(m_pending);
}

bool CAddrTable::Load(ByteView file) {
    std::optional<AddressBook> book = AddressBook::Load(file);
    if (!book) return false;
    const std::lock_guard lock(m_mutex);
    m_book = std::move(*book);
    m_pending = !std::ranges::all_of(m_book.Entries(), &AddressBook::Entry::notified);
    return true;
}

void CAddrTable::Clear() {
    DropQueuedMessages();
    const std::lock_guard lock(m_mutex);
    m_book = {};
    m_pending = false;
}

}  // namespace ql
