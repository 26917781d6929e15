/*
 * Formats trace lines and appends them to one file that the whole process shares. CTraceLog opens
 * and closes it; in between, the free functions build their text and then, under g_mutex, hand it
 * to the TraceFile if there is one. Reported lines pass through the RepeatFolder when compression
 * is on, while plain lines and hex dumps go straight to the file.
 */
#include "core/Trace.h"

#include <mutex>
#include <tuple>

#include "Version.h"
#include "core/Ascii.h"
#include "core/RepeatFolder.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr uint64_t kLargestKeptFile = 512'000;
constexpr size_t kLongestText = 1023;
constexpr Seconds kLongestRepeatGap = 600;
// Indexed by TraceLevel, so the order must be that of the enum.
constexpr std::array kLevelPrefixes{"$$$ - ", "MSG - ", "WRN - ", "ERR - ", "FTL - "};

std::string Stamp(Seconds time) {
    return FormatLocalTime(time, "%m/%d/%y %H:%M:%S - ");
}

std::string OneLine(std::string_view format, FormatArguments arguments) {
    const std::string text = FormatList(format, arguments);
    // Line ends are trimmed before controls are blanked, or a closing newline would stay behind as
    // a blank.
    return BlankControls(TrimRight(text, "\r\n").substr(0, kLongestText)) + "\r\n";
}

std::string HexDumpRow(ByteView row) {
    constexpr size_t kCharacterColumn = 49;
    std::string text;
    for (const uint8_t byte : row) text += Format("%02X ", byte);
    // Sixteen bytes fill 48 columns and one blank follows. A last row of 4 bytes fills 12 and is
    // padded to 49, so the characters line up.
    text.resize(kCharacterColumn, ' ');
    for (const uint8_t byte : row) text += byte < ' ' ? '.' : static_cast<char>(byte);
    return text + "\r\n";
}

File OpenTraceFile(const Path& path) {
    std::error_code error;
    if (const uint64_t size = file_size(path, error); !error && size > kLargestKeptFile) remove(path, error);
    File file = File::Open(path, File::Mode::Append);
    if (!file) throw FileError("open the trace log", path);
    return file;
}

class TraceFile {
public:
    // The folder's callback holds this pointer, so the object must stay where it was made; g_file
    // keeps it on the heap.
    TraceFile(const Path& path, TraceSettings settings)
        : m_file(OpenTraceFile(path)), m_settings(settings), m_folder([this](const TraceLine& line) { Write(line); }) {}

    void Write(const TraceLine& line) const {
        Append(kLevelPrefixes.at(static_cast<size_t>(line.level)) + Stamp(line.time) + line.text);
    }

    void WritePlain(const std::string& text) {
        m_lastReport = Clock::Now();
        Append(Stamp(m_lastReport) + text);
    }

    void Report(TraceLine line) {
        if (line.level < m_settings.severity) return;
        const Seconds previous = std::exchange(m_lastReport, line.time);
        if (!m_settings.compress) return Write(line);
        // With the previous line at second 1000, one at 1601 drains the folder first, and one at
        // 1600 does not.
        if (line.time - previous > kLongestRepeatGap) m_folder.Drain(previous);
        m_folder.Report(std::move(line), previous);
    }

    void Finish(std::string text) {
        // Pending repeats go out before the closing line, which carries the last noted time and
        // skips the severity filter.
        m_folder.Drain(m_lastReport);
        Write({TraceLevel::Message, std::move(text), m_lastReport});
    }

    /// One write a line, so that the lines of several programs never mix. There is nobody to tell of a failure.
    void Append(std::string_view text) const { std::ignore = m_file.Write(AsBytes(text)); }

private:
    File m_file;
    TraceSettings m_settings;
    RepeatFolder m_folder;
    Seconds m_lastReport = Clock::Now();
};

std::mutex g_mutex;
std::unique_ptr<TraceFile> g_file;

}  // namespace

CTraceLog::CTraceLog(const Path& file, std::string programName, TraceSettings settings)
    : m_programName(std::move(programName)) {
    const std::lock_guard lock(g_mutex);
    g_file = std::make_unique<TraceFile>(file, settings);
    g_file->Write({TraceLevel::Message, Format("%s Started, Quenderlane build: %s\r\n", m_programName, kProductVersion),
                   Clock::Now()});
}

CTraceLog::~CTraceLog() {
    const std::lock_guard lock(g_mutex);
    if (g_file) g_file->Finish(Format("%s Stopped\r\n", m_programName));
    g_file.reset();
}

void TraceWriteList(std::string_view format, FormatArguments arguments) {
    const std::string text = OneLine(format, arguments);
    const std::lock_guard lock(g_mutex);
    if (g_file) g_file->WritePlain(text);
}

void TraceReportList(TraceLevel level, std::string_view format, FormatArguments arguments) {
    std::string text = OneLine(format, arguments);
    const std::lock_guard lock(g_mutex);
    // The time is taken under the lock, so that lines are stamped in the order in which they are
    // written.
    if (g_file) g_file->Report({level, std::move(text), Clock::Now()});
}

void TraceHexDump(ByteView bytes) {
    constexpr size_t kBytesPerRow = 16;
    std::string text = Stamp(Clock::Now());
    const std::string indent(text.size(), '.');
    for (size_t at = 0; at < bytes.size(); at += kBytesPerRow) {
        if (at > 0) text += indent;
        text += HexDumpRow(bytes.subspan(at, std::min(kBytesPerRow, bytes.size() - at)));
    }
    // The whole dump goes out in one write, so no other line lands between its rows.
    const std::lock_guard lock(g_mutex);
    if (g_file) g_file->Append(text);
}

}  // namespace ql
