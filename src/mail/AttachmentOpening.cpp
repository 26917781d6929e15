// Saving and opening decoded attachments.
#include <condition_variable>
#include <system_error>

#include "core/Ascii.h"
#include "core/Blowfish.h"
#include "core/Trace.h"
#include "mail/AttachmentDecoder.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

constexpr int kMostDeletionTries = 100;
constexpr Duration kLongestQuery = std::chrono::seconds(5);
constexpr size_t kCipherBlock = 8;
constexpr uint16_t kCipherRecordType = 16;
constexpr uint32_t kCipherRecordLength = 24;

/// A file that holds a message of its own may begin with a record that says whether it is enciphered.
bool IsEnciphered(const File& file) {
    std::array<uint32_t, 4> start{};
    const auto read = file.ReadAt(0, {reinterpret_cast<uint8_t*>(start.data()), sizeof start});
    return read == sizeof start && (start[0] & 0xFFFF) == kCipherRecordType && start[1] == kCipherRecordLength &&
           start[3] == 1;
}

std::optional<std::string> ReadFilePart(const FilePart& part, const CBlowfish* cipher) {
    const File file = File::Open(part.path, File::Mode::Read);
    if (!file || part.partOffset > part.regionSize || part.size > part.regionSize - part.partOffset) {
        return std::nullopt;
    }
    const bool enciphered = cipher && IsEnciphered(file);
    // The cipher works in blocks counted from the region's start.
    const uint64_t from = enciphered ? part.partOffset / kCipherBlock * kCipherBlock : part.partOffset;
    const uint64_t to =
        enciphered
            ? std::min(part.regionSize, (part.partOffset + part.size + kCipherBlock - 1) / kCipherBlock * kCipherBlock)
            : part.partOffset + part.size;
    ByteBuffer bytes(to - from);
    if (file.ReadAt(part.baseOffset + from, bytes) != bytes.size()) return std::nullopt;
    if (enciphered) cipher->DecryptBuffer(bytes);
    return std::string(AsText(bytes).substr(part.partOffset - from, part.size));
}

std::optional<std::string> ReadSessionFilePart(SessionLogFolder& logs, const SessionFilePart& part) {
    SessionFile log(logs);
    if (log.OpenById(part.log) != LogOpenResult::Opened || !log.SeekRecord(part.recordOffset)) return std::nullopt;
    if (part.partOffset > log.GetRecordLength() || part.size > log.GetRecordLength() - part.partOffset) {
        return std::nullopt;
    }
    ByteBuffer bytes(part.size);
    if (log.ReadRecordData(static_cast<uint32_t>(part.partOffset), bytes) != bytes.size()) return std::nullopt;
    return std::string(AsText(bytes));
}

DecodeResult Write(const Path& output, const std::optional<std::string>& bytes) {
    if (!bytes) return DecodeResult::NotDecodable;
    const File file = OpenForWriting(output, File::Mode::Replace);
    return file && file.Write(AsBytes(*bytes)) ? DecodeResult::Success : DecodeResult::WriteFailed;
}

}  // namespace

DesktopOpener SystemDesktopOpener() {
    return {
        .findProgram =
            [](const Path& file) {
                try {
                    const auto type = RunProgram({"xdg-mime", {"query", "filetype", file.string()}}, kLongestQuery);
                    if (!type.Succeeded()) return std::string();
                    const std::string mimeType(Trim(type.output));
                    const auto program = RunProgram({"xdg-mime", {"query", "default", mimeType}}, kLongestQuery);
                    return program.Succeeded() ? std::string(Trim(program.output)) : std::string();
                } catch (const Error&) {
                    return std::string();
                }
            },
        .launch =
            [](const Path& program, const Path& file) {
                try {
                    StartProgram({program, {file.string()}});
                    return true;
                } catch (const Error& error) {
                    TraceWrite("Cannot start %s: %s", program.string(), error.what());
                    return false;
                }
            },
    };
}

CAttachmentDecoder::CAttachmentDecoder(Path temporary, DesktopOpener opener, Duration deletionPause)
    : m_files(std::move(temporary)), m_opener(std::move(opener)), m_deletionPause(deletionPause) {}

CAttachmentDecoder::~CAttachmentDecoder() {
    const std::scoped_lock lock(m_deletionsLock);
    m_deletions.clear();  // stops and joins each; the folder goes with m_files
}

DecodeResult CAttachmentDecoder::SaveToFile(const Path& output, MailEncoding encoding, std::string_view subtype,
                                            const FilePart& part, const CBlowfish* cipher) {
    const std::scoped_lock lock(m_lock);
    const auto content = ReadFilePart(part, cipher);
    if (!content) return DecodeResult::InputFailed;
    return Write(output, DecodePartContent(encoding, subtype, *content));
}

DecodeResult CAttachmentDecoder::SaveFromSessionFile(const Path& output, MailEncoding encoding,
                                                     std::string_view subtype, SessionLogFolder& logs,
                                                     const SessionFilePart& part) {
    const std::scoped_lock lock(m_lock);
    const auto content = ReadSessionFilePart(logs, part);
    if (!content) return DecodeResult::InputFailed;
    return Write(output, DecodePartContent(encoding, subtype, *content));
}

DecodeResult CAttachmentDecoder::OpenFromFile(std::string_view name, MailEncoding encoding, std::string_view subtype,
                                              const FilePart& part, const CBlowfish* cipher,
                                              const OpenChoices& choices) {
    const std::scoped_lock lock(m_lock);
    const auto content = ReadFilePart(part, cipher);
    if (!content) return DecodeResult::InputFailed;
    return Open(name, DecodePartContent(encoding, subtype, *content), choices);
}

DecodeResult CAttachmentDecoder::OpenFromSessionFile(std::string_view name, MailEncoding encoding,
                                                     std::string_view subtype, SessionLogFolder& logs,
                                                     const SessionFilePart& part, const OpenChoices& choices) {
    const std::scoped_lock lock(m_lock);
    const auto content = ReadSessionFilePart(logs, part);
    if (!content) return DecodeResult::InputFailed;
    return Open(name, DecodePartContent(encoding, subtype, *content), choices);
}

DecodeResult CAttachmentDecoder::Open(std::string_view name, const std::optional<std::string>& bytes,
                                      const OpenChoices& choices) {
    if (!bytes) return DecodeResult::NotDecodable;
    const auto file = m_files.Save(name, *bytes);
    if (!file) return DecodeResult::WriteFailed;
    const std::string fileName = file->filename().string();
    if (IsLaunchableAttachment(fileName, *bytes) && !(choices.confirmLaunch && choices.confirmLaunch(*file))) {
        DeleteTmpFile(*file);
        return DecodeResult::Success;
    }
    bool launched = false;
    if (!m_opener.findProgram(*file).empty()) {
        launched = m_opener.launch("xdg-open", *file);
    } else if (const auto program = choices.chooseProgram ? choices.chooseProgram(*file) : std::nullopt) {
        // The chosen program may read the file at any time: it stays until the end.
        if (m_opener.launch(*program, *file)) return DecodeResult::Success;
    } else {
        m_files.Discard(*file);
        return DecodeResult::Success;
    }
    if (!launched) {
        m_files.Discard(*file);
        return DecodeResult::NotOpened;
    }
    DeleteTmpFile(*file);
    return DecodeResult::Success;
}

void CAttachmentDecoder::DeleteTmpFile(Path file) {
    const std::scoped_lock lock(m_deletionsLock);
    TraceWrite("DeleteTmpFile (%s) thread started.", file.string());
    ++m_pending;
    m_deletions.emplace_back([this, file = std::move(file)](std::stop_token stop) {
        std::mutex pause;
        std::condition_variable_any woken;
        int failures = 0;
        for (; failures < kMostDeletionTries; ++failures) {
            std::unique_lock lock(pause);
            // At the program's end the file goes with its folder.
            woken.wait_for(lock, stop, m_deletionPause, [] { return false; });
            if (stop.stop_requested()) break;
            std::error_code error;
            std::filesystem::remove(file, error);
            if (!error) break;
        }
        TraceWrite("DeleteTmpFile (%s) thread ended. RC=%d", file.string(), failures);
        --m_pending;
    });
}

}  // namespace ql
