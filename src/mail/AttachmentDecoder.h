// Turns the content of a message part back into the bytes that were attached, and saves or opens them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Ids.h"
#include "mail/AttachmentFiles.h"
#include "mail/MailMessage.h"
#include "platform/Clock.h"

namespace ql {

class CBlowfish;
class SessionLogFolder;

/// Nothing when the encoding is unknown, or the text holds no block of the kind that it names. For short texts such
/// as encoded words: stray characters are passed over.
std::optional<std::string> DecodeBuffer(MailEncoding encoding, std::string_view text);

/// By the part's encoding, line by line: base64 ends at a boundary line or a line that is no base64, so that the
/// words of a footer never turn into bytes. Unencoded parts are their bytes as they stand; a BinHex file that is
/// declared binary is unpacked as well. Nothing when the part is not decodable.
std::optional<std::string> DecodePart(const MailBody& part);
std::optional<std::string> DecodePartContent(MailEncoding encoding, std::string_view subtype, std::string_view content);

/// The base64 lines of a part up to its first line of another kind, its padding or a "--" line. Nothing when the
/// first line that is not empty is no base64.
std::optional<std::string> DecodeBase64Lines(std::string_view content);

enum class DecodeResult {
    Success = 0,
    WriteFailed = 1,
    NotDecodable = 3,
    InputFailed = 4,
    NotOpened = 9,  ///< no program could open the decoded file, which is deleted
};

/// Where the part lies in a session log: the message record, the part's offset in its data, and its size.
struct SessionFilePart {
    LogId log = kNoLog;
    uint64_t recordOffset = 0;
    uint64_t partOffset = 0;
    uint64_t size = 0;
};

/// Where the part lies in a file of its own: a region that may be enciphered as a whole, and the part in it.
struct FilePart {
    Path path;
    uint64_t partOffset = 0;  ///< from the region's start
    uint64_t baseOffset = 0;
    uint64_t regionSize = 0;
    uint64_t size = 0;
};

/// What opening asks of the one who opens.
struct OpenChoices {
    /// Whether to launch a file that would run as a program.
    std::function<bool(const Path& file)> confirmLaunch;
    /// The program to open a file with that no program is registered for; nothing to give up.
    std::function<std::optional<Path>(const Path& file)> chooseProgram;
};

/// How a decoded file is handed to the desktop; a test puts its own in.
struct DesktopOpener {
    /// The program that the desktop opens files of this type with; empty when there is none.
    std::function<std::string(const Path& file)> findProgram;
    /// False when the file could not be handed over.
    std::function<bool(const Path& program, const Path& file)> launch;
};

/// The desktop's own: xdg-mime and xdg-open, started without our capabilities or descriptors.
DesktopOpener SystemDesktopOpener();

/// The one decoder of the program: the views and the virus check share it, under its lock.
class CAttachmentDecoder {
public:
    /// Opened files go to a fresh private folder below `temporary`.
    explicit CAttachmentDecoder(Path temporary, DesktopOpener opener = SystemDesktopOpener(),
                                Duration deletionPause = std::chrono::seconds(20));
    ~CAttachmentDecoder();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    DecodeResult SaveToFile(const Path& output, MailEncoding encoding, std::string_view subtype, const FilePart& part,
                            const CBlowfish* cipher);
    DecodeResult OpenFromFile(std::string_view name, MailEncoding encoding, std::string_view subtype,
                              const FilePart& part, const CBlowfish* cipher, const OpenChoices& choices);
    DecodeResult SaveFromSessionFile(const Path& output, MailEncoding encoding, std::string_view subtype,
                                     SessionLogFolder& logs, const SessionFilePart& part);
    DecodeResult OpenFromSessionFile(std::string_view name, MailEncoding encoding, std::string_view subtype,
                                     SessionLogFolder& logs, const SessionFilePart& part, const OpenChoices& choices);

    /// The files that are still waiting for their deletion.
    size_t PendingDeletions() const { return m_pending; }

private:
    DecodeResult Open(std::string_view name, const std::optional<std::string>& bytes, const OpenChoices& choices);
    void DeleteTmpFile(Path file);

    std::recursive_mutex m_lock;
    AttachmentFiles m_files;
    DesktopOpener m_opener;
    Duration m_deletionPause;
    std::mutex m_deletionsLock;
    std::vector<std::jthread> m_deletions;
    std::atomic<size_t> m_pending = 0;
};

}  // namespace ql
