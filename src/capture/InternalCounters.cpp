#include "capture/InternalCounters.h"

#include <algorithm>

namespace ql {
namespace {

constexpr size_t kAnalyzerUserSlot = 3;
constexpr size_t kAnalyzerKernelSlot = 4;
constexpr size_t kFirstParserSlot = 5;

constexpr std::array<const char*, 5> kEngineLabels{"Bytes Per Second", "Dropped Packets", "Analyzer queue size",
                                                   "Analyzer Kernel Time", "Analyzer User Time"};

/// In the order of kReportedParsers.
constexpr std::array<const char*, kReportedParsers.size()> kParserLabels{
    "HTTP", "SMTP", "POP", "IMAP", "FTP", "NNTP", "Telnet", "Default TCP", "Default UDP", "DNS TCP", "DNS UDP"};

constexpr std::array<const char*, kCountersPerParser> kParserCounterLabels{
    "packets queue size", "rules queue size", "allocated bytes", "open sessions", "User Time", "Kernel Time"};

}  // namespace

InternalCounterSlots ToSlots(const InternalStat& stat) {
    InternalCounterSlots slots{};
    slots[0] = stat.bytesPerSecond;
    slots[1] = stat.droppedPackets;
    slots[2] = stat.pageMemory;
    slots[kAnalyzerUserSlot] = stat.analyzerLoad.user;
    slots[kAnalyzerKernelSlot] = stat.analyzerLoad.kernel;
    for (size_t parser = 0; parser < stat.parsers.size(); ++parser) {
        const ParserStats& figures = stat.parsers[parser];
        const std::array<uint32_t, kCountersPerParser> counters{
            figures.queuedPackets, 0, figures.heapBytes, figures.sessions, figures.userTime, figures.kernelTime};
        std::ranges::copy(counters, slots.begin() + kFirstParserSlot + parser * kCountersPerParser);
    }
    return slots;
}

size_t SlotOfRow(size_t row) {
    if (row == kAnalyzerUserSlot) return kAnalyzerKernelSlot;
    if (row == kAnalyzerKernelSlot) return kAnalyzerUserSlot;
    return row;
}

std::string InternalCounterLabel(size_t row) {
    if (row < kFirstParserSlot) return kEngineLabels[row];
    const size_t parser = (row - kFirstParserSlot) / kCountersPerParser;
    const size_t counter = (row - kFirstParserSlot) % kCountersPerParser;
    return std::string(kParserLabels[parser]) + " Parser " + kParserCounterLabels[counter];
}

void InternalCounterMeans::Add(const InternalCounterSlots& current) {
    m_current = current;
    for (size_t slot = 0; slot < kInternalCounterCount; ++slot) {
        m_maximum[slot] = std::max(m_maximum[slot], current[slot]);
        m_sums[slot] += current[slot];
    }
    ++m_samples;
}

uint32_t InternalCounterMeans::Average(size_t slot) const {
    return m_samples == 0 ? 0 : static_cast<uint32_t>(m_sums[slot] / m_samples);
}

}  // namespace ql
