/*
 * Moves batches from the dump file into the statistics database and into snapshot databases, as a
 * process of its own that watches its parent. RunLoader wakes on a message, a signal or the end of
 * kIdleDrain and calls Drain each time, also in the round in which it is told to stop. Drain
 * copies the file under its lock, stores the batches without that lock, and has CutFront remove
 * what was dealt with. Replies and failures go back over the socket as lines of text. The database
 * stays open between frames and is closed after an error.
 */
#include "app/statistics/StatLoader.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <csignal>

#include "app/statistics/ChannelMessages.h"
#include "core/Format.h"
#include "core/SavedTable.h"
#include "core/Trace.h"
#include "platform/FileLock.h"
#include "platform/Socket.h"

namespace ql {
namespace {

constexpr Duration kIdleDrain = 2s;
constexpr Duration kReplyTimeout = 1s;

volatile std::sig_atomic_t g_stopRequested = 0;

// Errors are told apart by words in their text, so a change of that wording decides whether a
// frame waits or is dropped.
bool IsBusy(const std::string& reason) {
    return reason.find("locked") != std::string::npos || reason.find("busy") != std::string::npos;
}

bool IsDamaged(const std::string& reason) {
    return reason.find("not a database") != std::string::npos || reason.find("malformed") != std::string::npos;
}

}  // namespace

std::optional<LoaderArguments> ParseLoaderArguments(std::span<char*> arguments) {
    if (arguments.size() != 2) return std::nullopt;
    const std::string_view first = arguments[0];
    if (first.size() < 2 || (first[0] != '0' && first[0] != 's')) return std::nullopt;
    int parent = 0;
    // The first character is the mode and the rest the id: "s1234" gives underAccount and the
    // parent 1234. Without digits, or on overflow, `parent` stays 0 and is refused.
    if (std::from_chars(first.data() + 1, first.data() + first.size(), parent).ptr != first.data() + first.size() ||
        parent <= 0) {
        return std::nullopt;
    }
    return LoaderArguments{.underAccount = first[0] == 's', .parent = parent, .workspace = arguments[1]};
}

std::vector<std::string> LoaderArgumentsOf(bool underAccount, int parent, const Path& workspace) {
    return {(underAccount ? "s" : "0") + std::to_string(parent), workspace.string()};
}

StatLoader::StatLoader(const Path& workspace, Reporter report)
    : m_folder(workspace / "vodb"),
      m_dumpFile(m_folder / kDumpFileName),
      m_statFile(m_folder / kStatDatabaseName),
      m_report(std::move(report)) {}

DrainResult StatLoader::Drain() {
    DrainResult result;
    ByteBuffer bytes;
    {
        // The block ends the lock before the database work, so writers of the dump need not wait
        // for that. Without a dump file the result is empty.
        const File file = File::Open(m_dumpFile, File::Mode::Update);
        if (!file || !Lock(file, LockKind::Exclusive)) return result;
        bytes = file.ReadAll().value_or(ByteBuffer{});
    }
    if (bytes.empty()) return result;

    const ParsedDump parsed = ParseDump(bytes);
    for (const DumpDamage& damage : parsed.damage) {
        TraceReport(TraceLevel::Error, "bin2db - %s at offset %zu of %s, skipped.\r\n", damage.what, damage.offset,
                    m_dumpFile.string());
    }
    // Under the lock nobody is halfway through a batch, so bytes after the last whole record are a torn one.
    size_t stored = bytes.size();
    for (const DumpBatchView& batch : parsed.batches) {
        Outcome outcome = Outcome::Dropped;
        if (batch.kind == BatchKind::Frame) outcome = LoadFrame(batch);
        if (batch.kind == BatchKind::Snapshot) outcome = LoadSnapshot(batch, result);
        if (batch.kind == BatchKind::Loose) {
            TraceReport(TraceLevel::Error, "bin2db - %zu records without a frame or snapshot, skipped.\r\n",
                        batch.records.size());
        }
        if (outcome == Outcome::Busy) {
            // Keeps the busy batch and those after it: with batches that end at 300, 700 and 900
            // and the third one busy, 700 bytes are cut; a busy first batch cuts nothing. Stepping
            // back by pointer needs `batch` to be a reference into the container, not a copy.
            stored = &batch == &parsed.batches.front() ? 0 : (&batch - 1)->end;
            result.retryLater = true;
            break;
        }
        result.frames += outcome == Outcome::Stored && batch.kind == BatchKind::Frame;
        result.repeated += outcome == Outcome::Repeated;
        // Dropped batches are cut like stored ones and not tried again. Loose records were
        // reported above and do not count as failures.
        result.failures += outcome == Outcome::Dropped && batch.kind != BatchKind::Loose;
    }
    if (stored > 0) CutFront(stored);
    return result;
}

StatLoader::Outcome StatLoader::LoadFrame(const DumpBatchView& frame) {
    try {
        // Taken before Statistics() may open the database, and held until the frame is loaded.
        const FileLock statistics = FileLock::Acquire(m_statFile);
        const FrameResult loaded = Statistics().LoadFrame(frame);
        return loaded.counted ? Outcome::Stored : Outcome::Repeated;
    } catch (const std::exception& error) {
        const std::string reason = error.what();
        // Closes the database, so that the next frame opens it afresh. Otherwise a damaged file
        // that has been set aside would stay in use through the open handle.
        m_statistics.reset();
        if (IsBusy(reason)) {
            TraceReport(TraceLevel::Warning, "bin2db - %s is busy, the frame waits: %s\r\n", m_statFile.string(),
                        reason);
            return Outcome::Busy;
        }
        const std::string aside = IsDamaged(reason) ? "; " + SetDamagedDatabaseAside(reason) : std::string();
        Fail("a statistics frame could not be stored: " + reason + aside);
        return Outcome::Dropped;
    }
}

// Sends a reply line on success and on failure, so that whoever waits for the target hears of
// both. A failure is not reported as Busy, so the snapshot is not tried again. The batch must hold
// at least one record, since the first one yields the target.
StatLoader::Outcome StatLoader::LoadSnapshot(const DumpBatchView& snapshot, DrainResult& result) {
    const std::string target = SnapshotTargetOf(snapshot.records.front());
    try {
        WriteSnapshotDatabase(target, snapshot);
        ++result.snapshots;
        m_report(SnapshotReplyLine(target, true));
        return Outcome::Stored;
    } catch (const std::exception& error) {
        Fail("the snapshot " + target + " could not be written: " + error.what());
        m_report(SnapshotReplyLine(target, false));
        return Outcome::Dropped;
    }
}

StatDatabase& StatLoader::Statistics() {
    if (!m_statistics) m_statistics.emplace(m_statFile);
    return *m_statistics;
}

std::string StatLoader::SetDamagedDatabaseAside(const std::string& reason) {
    std::string said;
    try {
        const Path aside = SetAside(m_statFile);
        said = Format("%s is damaged and is set aside as %s; a new one is made", m_statFile.filename().string(),
                      aside.filename().string());
    } catch (const std::exception& error) {
        said = Format("%s is damaged, and could not be set aside: %s", m_statFile.filename().string(), error.what());
    }
    TraceReport(TraceLevel::Error, "bin2db - %s (%s).\r\n", said, reason);
    return said;
}

void StatLoader::CutFront(size_t bytes) const {
    const File file = File::Open(m_dumpFile, File::Mode::Update);
    if (!file || !Lock(file, LockKind::Exclusive)) return;
    // The dump may have grown since Drain read it, and the new bytes must stay: of 1200 bytes with
    // 1000 dealt with, the last 200 move to the front and the file is cut to 200.
    const uint64_t size = file.Size();
    bool cut = true;
    if (size <= bytes) {
        cut = file.Truncate(0);
    } else {
        ByteBuffer rest(size - bytes);
        // Each step runs only if the one before succeeded, so the file is not shortened when the
        // copy has failed.
        cut = file.ReadAt(bytes, rest) == rest.size() && file.WriteAt(0, rest) && file.Truncate(rest.size());
    }
    if (!cut) TraceReport(TraceLevel::Error, "bin2db - cannot empty %s: %s\r\n", m_dumpFile.string(), ErrorText());
}

void StatLoader::Fail(const std::string& what) {
    TraceReport(TraceLevel::Error, "bin2db - %s\r\n", what);
    m_report(std::string(channel::kFailure) + what + "\n");
}

int RunLoader(const Home& home, std::span<char*> arguments) {
    const auto given = ParseLoaderArguments(arguments);
    if (!given) throw Error("usage: bin2db {0|s}PARENT-PID WORKSPACE-FOLDER");
    // We watch our parent ourselves, so that we can load what it left before we end.
    prctl(PR_SET_PDEATHSIG, 0);
    std::signal(SIGTERM, [](int) { g_stopRequested = 1; });
    const Descriptor parent(static_cast<int>(syscall(SYS_pidfd_open, given->parent, 0)));
    if (!parent) throw Error("bin2db: no process " + std::to_string(given->parent));

    const CTraceLog trace(home.TraceFile(), "bin2db");
    const Socket program = Socket::ConnectLocal(DumpChannelSocket(home));
    if (program.PeerProcess() != given->parent) throw Error("bin2db: the channel belongs to another process");

    const auto report = [&program](const std::string& line) {
        try {
            program.Send(AsBytes(line), kReplyTimeout);
        } catch (const Error&) {
            // The program has gone; what it waited for it can no longer hear.
        }
    };
    StatLoader loader(given->workspace, report);
    LineSplitter lines;
    for (bool stopping = false; !stopping;) {
        std::array<pollfd, 2> waits{{{program.Number(), POLLIN, 0}, {parent.Number(), POLLIN, 0}}};
        const int ready =
            poll(waits.data(), waits.size(),
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kIdleDrain).count()));
        // Only marks the end: Drain still runs below, so what the parent left in the dump is
        // loaded first.
        stopping = g_stopRequested != 0 || (ready > 0 && waits[1].revents != 0);
        if (ready > 0 && waits[0].revents != 0) {
            // A channel that poll reports but that yields no bytes counts as closed. Lines other
            // than kStop do no more than wake the loop.
            const auto bytes = program.Receive(0ms);
            if (!bytes || bytes->empty()) stopping = true;
            for (const std::string& line : lines.Add(bytes.value_or(ByteBuffer{})))
                stopping = stopping || line == channel::kStop;
        }
        // The result is not needed: a busy batch has stayed in the dump and is met again at the
        // next wake, after 2 s at the latest when nothing else comes.
        loader.Drain();
    }
    return 0;
}

}  // namespace ql
