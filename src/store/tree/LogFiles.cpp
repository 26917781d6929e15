#include "store/tree/LogFiles.h"

#include <array>

#include "platform/ByteReader.h"
#include "platform/File.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"
#include "store/tree/LevelPaths.h"

namespace ql {
namespace {

/// Long enough for a reader or the export to finish with the log.
constexpr std::chrono::milliseconds kWaitForBusyLog{1000};

// In the older layout a log is a row of records {type, length, data}, and its parent is the session's activity log.
constexpr std::array<std::string_view, kPathIndexes> kOlderExtensions{"msg", "msg", "ftp", "htt", "dummy", "msg",
                                                                      "msg", "tn",  "log", "msg", "dir"};
constexpr TreeCode kOlderParentCode{1};
enum class OlderRecord : uint16_t { ClientData = 0, ServerData = 1, Parent = 3, Cipher = 16 };

struct [[gnu::packed]] OlderParentHeader {
    std::array<uint8_t, 16> other;
    uint8_t isClosed;
    uint32_t childrenCreated;
    uint32_t childrenDeleted;
    uint32_t rest;
};
static_assert(sizeof(OlderParentHeader) == 29);

Path OlderPath(const SessionLogFolder& logs, LogId id, TreeCode code) {
    return logs.GetPath(id).replace_extension(kOlderExtensions[PathIndexOf(code)]);
}

bool FileExists(const Path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

LogId FindOlderParent(ByteView file, const CBlowfish& cipher) {
    bool isEnciphered = false;
    for (ByteReader in(file); !in.AtEnd();) {
        const auto type = static_cast<OlderRecord>(in.U32LE());
        const uint32_t length = in.U32LE();
        if (in.Overrun() || type == OlderRecord::ClientData || type == OlderRecord::ServerData) break;

        ByteBuffer data = ToBuffer(in.Bytes(std::min<size_t>(length, in.Remaining())));
        if (isEnciphered) cipher.DecryptBuffer(data);
        ByteReader words(data);
        const int32_t first = words.I32LE();
        if (type == OlderRecord::Parent) return words.Overrun() ? kNoLog : first;
        if (type == OlderRecord::Cipher && words.U32LE() != 0) isEnciphered = true;
    }
    return kNoLog;
}

void CountDeletionInOlderParent(const Path& path) {
    const File file = File::Open(path, File::Mode::Update);
    std::array<uint8_t, sizeof(OlderParentHeader)> bytes{};
    if (!file || file.ReadAt(0, bytes) != bytes.size()) return;
    auto header = std::bit_cast<OlderParentHeader>(bytes);
    ++header.childrenDeleted;
    std::error_code ignored;
    if (header.isClosed != 0 && header.childrenDeleted >= header.childrenCreated)
        std::filesystem::remove(path, ignored);
    else
        std::ignore = file.WriteAt(0, BytesOf(header));
}

bool DeleteOlderLog(const SessionLogFolder& logs, const Path& path) {
    const LogId parent = FindOlderParent(ReadFile(path).value_or(ByteBuffer{}), logs.GetCipher());
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) return false;
    if (parent >= 0) CountDeletionInOlderParent(OlderPath(logs, parent, kOlderParentCode));
    return true;
}

}  // namespace

std::optional<SessionLogPath> GetSessionLogPath(const SessionLogFolder& logs, LogId id, TreeCode code) {
    if (id < 0) return std::nullopt;
    if (Path older = OlderPath(logs, id, code); FileExists(older)) return SessionLogPath{std::move(older), true};
    if (logs.Exists(id)) return SessionLogPath{logs.GetPath(id), false};
    return std::nullopt;
}

bool DeleteSessionLog(SessionLogFolder& logs, LogId id, TreeCode code) {
    const auto log = GetSessionLogPath(logs, id, code);
    if (!log) return true;
    if (log->olderLayout) return DeleteOlderLog(logs, log->path);

    SessionFile file(logs);
    const LogOpenResult opened = file.OpenById(id, LogAccess::Read, kWaitForBusyLog);
    if (opened == LogOpenResult::Busy) return false;
    if (opened == LogOpenResult::Failed) {
        // A damaged log would otherwise keep its leaf for ever.
        std::error_code error;
        std::filesystem::remove(log->path, error);
        return !error;
    }
    const LogDeleteResult result = file.CloseAndDelete();
    return result == LogDeleteResult::Deleted || result == LogDeleteResult::PutOff;
}

}  // namespace ql
