// A source of frames: a network interface or a capture file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/AdapterStatus.h"
#include "driver/FrameHeaders.h"

namespace ql {

enum class ChecksumState : uint8_t {
    AsOnTheWire,
    LeftToCard,  // or verified by a card that then merged segments
    Unknown,     // a file does not say
};

struct RawFrame {
    ByteView bytes;
    ChecksumState checksum = ChecksumState::AsOnTheWire;
    uint32_t strippedTag = 0;  // the outermost VLAN tag, when the kernel took it off
};

class Adapter {
public:
    virtual ~Adapter() = default;

    virtual Media GetMedia() const { return Media::Ethernet; }
    virtual MacAddress Address() const { return {}; }

    /// Becomes readable when frames arrive; a file, whose frames are always there, has none.
    virtual std::optional<int> PollDescriptor() const { return std::nullopt; }
    bool IsFile() const { return !PollDescriptor(); }

    /// Never waits. The frame lasts until the next call. Nothing means the end of a file, and no more for now
    /// otherwise.
    virtual std::optional<RawFrame> Next() = 0;

    /// The frames lost since the last call.
    virtual uint64_t TakeDropped() { return 0; }

    /// Clears the error that the descriptor signals when its interface goes down.
    virtual void ClearError() {}

    /// Failures leave their reason in errno. The second hands a datagram to this machine's own IP stack.
    virtual bool SendFrame(ByteView /*frame*/) { return true; }
    virtual bool SendThroughHost(Ipv4Address /*dest*/, ByteView /*datagram*/) { return true; }
};

struct AdapterError : std::runtime_error {
    AdapterError(AdapterCode adapterCode, const std::string& reason) : std::runtime_error(reason), code(adapterCode) {}

    AdapterCode code;
};

/// These throw `AdapterError`.
std::unique_ptr<Adapter> OpenFileAdapter(const std::string& path);
std::unique_ptr<Adapter> OpenRingAdapter(const std::string& interfaceName, size_t ringBytes);

/// By adapter number; the place of one that failed stays empty, and `status` says why.
std::vector<std::unique_ptr<Adapter>> OpenAdapters(const std::vector<std::string>& names, AdapterStatus& status);

}  // namespace ql
