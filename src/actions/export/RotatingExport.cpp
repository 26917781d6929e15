#include "actions/export/RotatingExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "actions/Action.h"
#include "actions/Alert.h"
#include "core/Ascii.h"
#include "core/Trace.h"
#include "platform/FileLock.h"

namespace ql {
namespace {

// Never replaces a file. Network file systems can only do that by linking.
bool MoveToNewName(const Path& from, const Path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    return errno == EINVAL && link(from.c_str(), to.c_str()) == 0 && unlink(from.c_str()) == 0;
}

}  // namespace

void RotatingExport::Execute(const Alert& alert) {
    const Options::Export& options = alert.Services().options.*m_naming.options;
    if (!m_file && !Open(options.folder.Get(), alert.Packet().action->Id())) return;
    const std::string entry = FormatEntry(alert);
    if (entry.empty()) return;

    const uint64_t size = m_file.Size();
    if (!m_file.Write(AsBytes(entry))) {
        m_failures.Write("%s", DescribeWriteFailure(m_temporary));
        // A torn entry would shift all that follow.
        static_cast<void>(m_file.Truncate(size));
    } else if (++m_count >= options.recordCount && options.recordCount > 0) {
        Rotate();
    }
}

std::optional<Duration> RotatingExport::GetTimerPeriod(const Options& options) const {
    const std::chrono::minutes timeout((options.*m_naming.options).timeout.load());
    return timeout > 0min ? std::optional<Duration>(timeout) : std::nullopt;
}

void RotatingExport::Stop() {
    Rotate();
    m_file.Close();
}

bool RotatingExport::Open(const Path& folder, ActionId id) {
    if (folder.empty()) {
        if (!std::exchange(m_toldOfMissingFolder, true))
            TraceWrite("No folder is set for %s export\n", m_naming.product);
        return false;
    }
    m_temporary = folder / Format("%s%d.tmp", m_naming.temporaryPrefix, id);
    File file = File::Open(m_temporary, File::Mode::Append);
    if (!file || !TryLock(file, LockKind::Exclusive) || !file.IsAt(m_temporary)) {
        m_failures.Write("Cannot open temporary %s for %s export\n", m_temporary, m_naming.product);
        return false;
    }
    m_file = std::move(file);
    return true;
}

// After a failed move the file stays open, so the next rotation tries again.
void RotatingExport::Rotate() {
    m_count = 0;
    if (!m_file) return;
    if (m_file.Size() == 0) {
        unlink(m_temporary.c_str());
    } else if (const Path target = NextNumberedFile();
               m_file.IsAt(m_temporary) && !MoveToNewName(m_temporary, target)) {
        return m_failures.Write("Cannot move temporary %s to %s for %s export\n", m_temporary, target,
                                m_naming.product);
    }
    m_file.Close();
}

Path RotatingExport::NextNumberedFile() const {
    const Path folder = m_temporary.parent_path();
    uint64_t next = 1;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename();
        if (!StartsWithNoCase(name, m_naming.numberedPrefix) || !EndsWithNoCase(name, ".log")) continue;
        const std::string_view digits = SplitOnce(name, '.').first.substr(m_naming.numberedPrefix.size());
        next = std::max(next, uint64_t{std::max(ParseNumber<uint32_t>(digits).value_or(1), 1U)} + 1);
    }
    return folder / Format("%s%d.log", m_naming.numberedPrefix, next);
}

}  // namespace ql
