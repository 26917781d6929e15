// Collects the addresses of the mail that is logged within the user's network, so that their owners can be told
// that mail is monitored. A thread of its own reads them from the messages' logs.
#pragma once

#include <mutex>
#include <span>

#include "core/Queue.h"
#include "core/Records.h"
#include "core/SavedTable.h"
#include "protocols/addresses/AddressBook.h"

namespace ql {

class COutBox;
class CStationTable;
class Options;
class SessionLogFolder;

/// A row of the list in which the user chooses whom to notify.
struct AddressChoice {
    AddressId id = kNoAddress;
    std::string address;
    bool checked = false;
};

/// Locks itself.
class CAddrTable final : public SavedTable {
public:
    CAddrTable(const Options& options, SessionLogFolder& logs, const CStationTable& clients,
               const CStationTable& servers);

    /// For the record of every logged session. True when it is a message that will be read.
    bool OnMailRecord(const EventRecord& record);
    /// Returns when every queued message has been read.
    void Flush();
    /// Forgets them, as their logs are about to go.
    void DropQueuedMessages();

    /// The id of the new or known address; kNoAddress for a text that is empty or has control characters.
    AddressId AddAddress(std::string_view text);
    std::optional<std::string> GetAddressText(AddressId id);
    bool IsEmpty() const;

    /// Whether addresses have come, or were left unchecked, since the list was last filled.
    bool IsPending() const;
    /// Those that have not been notified, by domain.
    std::vector<AddressChoice> FillListBox();
    /// The checked ones, which count as notified from now on.
    std::vector<std::string> GetCheckedRecipients(std::span<const AddressChoice> list);
    bool SendNotification(COutBox& outbox, std::vector<std::string> recipients, std::string subject,
                          std::string text) const;
    /// Sends the notice to the checked addresses, which count as notified only once the outbox has taken it. False,
    /// with nobody marked, when it has not.
    bool NotifyChecked(COutBox& outbox, std::span<const AddressChoice> list, std::string subject, std::string text);
    /// After a notice was not sent: the addresses still wait.
    void SetPending();

    std::string_view FileName() const override { return "EMAddr.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;

private:
    struct QueuedMessage {
        LogId log;
        bool sentByClient;
    };

    void Run(const std::stop_token& stop);
    bool ReadNextMessage();
    void ParseMessageFile(QueuedMessage message);

    const Options& m_options;
    SessionLogFolder& m_logs;
    const CStationTable& m_clients;
    const CStationTable& m_servers;

    mutable std::mutex m_mutex;
    AddressBook m_book;
    bool m_pending = false;

    CQueue<QueuedMessage> m_queue;
    std::mutex m_reading;  ///< held from taking a message until its addresses are in
    WorkerThread m_thread;
};

}  // namespace ql
