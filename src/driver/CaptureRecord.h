// What the capture driver delivers, and the interface through which it does so.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "driver/FrameHeaders.h"

namespace ql {

inline constexpr size_t kMaxAdapters = 8;
inline constexpr size_t kMaxLinkHeaderSize = 100;
inline constexpr size_t kMaxDatagramSize = 4889;  // a stored record has 5000 bytes, 111 of them before the datagram
inline constexpr int32_t kNoDriverMatch = -1;

enum class NetGame : uint8_t { None = 0, Doom = 1, Quake = 2 };

/// The driver sums the bytes while they are still in the cache, so that the analyzer need not read them again.
enum class ChecksumVerdict : uint8_t { Unchecked, Right, Wrong };

/// One ICMP, TCP or UDP datagram (or a fragment of one) as a cable would have carried it: checksums finished, no
/// padding, no VLAN tags, and no longer than kMaxDatagramSize.
struct CaptureRecord {
    uint8_t adapter = 0;
    Media media = Media::Ethernet;
    bool statisticsOnly = false;
    NetGame netGameHit = NetGame::None;
    bool userNameHint = false;
    bool clientOnly = false;
    bool fromFile = false;  // a file waits for room, so this record is no sign of overload and is never dropped
    int32_t match = kNoDriverMatch;                                  // the event whose blocker this frame hit
    ChecksumVerdict transportChecksum = ChecksumVerdict::Unchecked;  // of the ICMP, TCP or UDP datagram as it stands
    ByteView linkHeader;
    ByteView datagram;
};

/// What became of a frame that an adapter gave the driver.
enum class FrameFate : uint8_t {
    Delivered,  ///< every record of it was stored
    Filtered,   ///< left out on purpose: by the rules or the modes, for its protocol, or as a frame that we sent
    Damaged,    ///< it cannot be decoded
    Dropped,    ///< lost to overload: no room in the kernel or the sink, or capture suspended
};
inline constexpr size_t kFrameFates = 4;

/// Takes the driver's records. All calls come from the driver's one reader thread, which also decides on blocking, so
/// only `WaitForRoom` may wait. Of the driver, a sink may call the mode switches and `GetDriverStatistics`.
class FrameSink {
public:
    /// A file delivers about this much between two calls of `WaitForRoom`.
    static constexpr size_t kFileBatchBytes = 128 * 1024;

    virtual ~FrameSink() = default;

    /// The record's views end with the call: copy them, without a lock, to where they will be read. False when there
    /// was no room for it.
    virtual bool StorePacket(const CaptureRecord& record) = 0;

    /// Ends a batch: the time to publish what was stored and to wake its reader.
    virtual void Flush() = 0;

    /// Asked before each batch of a file; false when there is still no room after `timeout`.
    virtual bool WaitForRoom(std::chrono::milliseconds timeout) = 0;

    /// Tells the fate of every frame, and of those that the kernel had no room for. A `Flush` follows.
    virtual void CountFrames(FrameFate fate, uint64_t frames) = 0;

    /// All adapters were files, and their last batch has been flushed.
    virtual void OnEndOfFiles() = 0;
};

}  // namespace ql
