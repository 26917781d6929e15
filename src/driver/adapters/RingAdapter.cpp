// Reads a network interface through a promiscuous AF_PACKET ring.
//
// Blocking is a race against the server's answer, so the ring is of the kind that hands over each frame at once
// (TPACKET_V2). Its slots have one size. Where the socket's queue can be made long, they are kept small so that a
// burst finds many; the kernel queues a merged frame that exceeds its slot on the socket as well, in order, and that
// copy is read instead.
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/Format.h"
#include "driver/adapters/Adapter.h"
#include "platform/Error.h"
#include "platform/File.h"

namespace ql {
namespace {

constexpr size_t kBlockSize = 1024 * 1024;
constexpr size_t kSmallSlot = 2048;
constexpr size_t kLargeSlot = kBlockSize / 15 / TPACKET_ALIGNMENT * TPACKET_ALIGNMENT;  // takes a frame of 64 KB
constexpr size_t kLargestFrame = 520 * 1024;

class RingAdapter final : public Adapter {
public:
    RingAdapter(std::string name, size_t ringBytes) : m_name(std::move(name)) {
        const auto index = static_cast<int>(if_nametoindex(m_name.c_str()));
        if (index == 0) throw AdapterError(AdapterCode::NotFound, Format("There is no network interface %s.", m_name));

        // Protocol 0 lets nothing in before the ring stands and the interface is chosen.
        m_socket = Descriptor(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        Require(static_cast<bool>(m_socket));
        m_hostSocket = Descriptor(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_RAW));
        Require(static_cast<bool>(m_hostSocket));
        ReadHardwareAddress();
        MapRing(ringBytes);
        Listen(index);
    }

    MacAddress Address() const override { return m_address; }
    std::optional<int> PollDescriptor() const override { return m_socket.Number(); }

    std::optional<RawFrame> Next() override {
        for (;;) {
            ReturnSlot();
            auto* slot = reinterpret_cast<tpacket2_hdr*>(m_ring.get() + m_block * kBlockSize + m_offset);
            const uint32_t status = std::atomic_ref(slot->tp_status).load(std::memory_order_acquire);
            if ((status & TP_STATUS_USER) == 0) return std::nullopt;
            m_held = slot;

            const ByteView bytes = BytesOfSlot(*slot, status);
            if (IsLoopbackTwin(*slot)) continue;
            if (bytes.size() == slot->tp_len) return Describe(bytes, *slot, status);
            ++m_cutShort;
        }
    }

    uint64_t TakeDropped() override {
        tpacket_stats statistics{};
        socklen_t size = sizeof statistics;
        getsockopt(m_socket.Number(), SOL_PACKET, PACKET_STATISTICS, &statistics, &size);
        return statistics.tp_drops + std::exchange(m_cutShort, 0);
    }

    void ClearError() override { GetOption(SO_ERROR); }

    bool SendFrame(ByteView frame) override { return send(m_socket.Number(), frame.data(), frame.size(), 0) >= 0; }

    bool SendThroughHost(Ipv4Address dest, ByteView datagram) override {
        const sockaddr_in to{.sin_family = AF_INET, .sin_addr = {dest.NetworkOrder()}};
        return sendto(m_hostSocket.Number(), datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
    }

private:
    struct Unmap {
        size_t size;
        void operator()(uint8_t* ring) const { munmap(ring, size); }
    };

    void Require(bool done) const {
        if (done) return;
        const int error = errno;
        std::string reason = Format("Cannot capture on %s: %s.", m_name, ErrorText(error));
        if (error == EPERM || error == EACCES) {
            reason +=
                " Capturing needs the capability CAP_NET_RAW: start the program as root, or grant it once with "
                "\"setcap cap_net_raw,cap_net_admin+ep PROGRAM\" (package libcap2-bin).";
        }
        throw AdapterError(error == ENOMEM || error == ENOBUFS ? AdapterCode::NoMemory : AdapterCode::OpenFailed,
                           reason);
    }

    template <class T>
    bool SetOption(int level, int option, const T& value) const {
        return setsockopt(m_socket.Number(), level, option, &value, sizeof value) == 0;
    }

    int GetOption(int option) const {
        int value = 0;
        socklen_t size = sizeof value;
        getsockopt(m_socket.Number(), SOL_SOCKET, option, &value, &size);
        return value;
    }

    void ReadHardwareAddress() {
        ifreq request{};
        m_name.copy(request.ifr_name, IFNAMSIZ - 1);
        Require(ioctl(m_socket.Number(), SIOCGIFHWADDR, &request) == 0);
        m_isLoopback = request.ifr_hwaddr.sa_family == ARPHRD_LOOPBACK;
        if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER && !m_isLoopback) {
            throw AdapterError(AdapterCode::UnsupportedMedia, Format("%s is no Ethernet interface.", m_name));
        }
        std::memcpy(m_address.bytes.data(), request.ifr_hwaddr.sa_data, m_address.bytes.size());
    }

    // Without CAP_NET_ADMIN the socket's queue usually stays too short for merged frames; the slots must then take
    // them.
    size_t ChooseSlotSize(size_t ringBytes) const {
        const auto wanted = static_cast<int>(ringBytes / 2);
        if (!SetOption(SOL_SOCKET, SO_RCVBUFFORCE, wanted)) SetOption(SOL_SOCKET, SO_RCVBUF, wanted);
        return GetOption(SO_RCVBUF) >= wanted ? kSmallSlot : kLargeSlot;
    }

    void MapRing(size_t ringBytes) {
        m_slotSize = ChooseSlotSize(ringBytes);
        m_blockCount = ringBytes / kBlockSize;
        const tpacket_req ring{.tp_block_size = kBlockSize,
                               .tp_block_nr = static_cast<unsigned>(m_blockCount),
                               .tp_frame_size = static_cast<unsigned>(m_slotSize),
                               .tp_frame_nr = static_cast<unsigned>(kBlockSize / m_slotSize * m_blockCount)};
        Require(SetOption(SOL_PACKET, PACKET_VERSION, int{TPACKET_V2}));
        Require(SetOption(SOL_PACKET, PACKET_COPY_THRESH, 1));
        Require(SetOption(SOL_PACKET, PACKET_RX_RING, ring));

        const size_t size = m_blockCount * kBlockSize;
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_socket.Number(), 0);
        Require(memory != MAP_FAILED);
        m_ring = {static_cast<uint8_t*>(memory), Unmap{size}};
    }

    void Listen(int index) const {
        const sockaddr_ll address{.sll_family = AF_PACKET, .sll_protocol = htons(ETH_P_ALL), .sll_ifindex = index};
        Require(bind(m_socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        Require(SetOption(SOL_PACKET, PACKET_ADD_MEMBERSHIP,
                          packet_mreq{.mr_ifindex = index, .mr_type = PACKET_MR_PROMISC}));
    }

    void ReturnSlot() {
        if (m_held == nullptr) return;
        std::atomic_ref(std::exchange(m_held, nullptr)->tp_status).store(TP_STATUS_KERNEL, std::memory_order_release);
        m_offset += m_slotSize;
        if (m_offset + m_slotSize <= kBlockSize) return;
        m_offset = 0;
        m_block = (m_block + 1) % m_blockCount;
    }

    ByteView BytesOfSlot(const tpacket2_hdr& slot, uint32_t status) {
        if ((status & TP_STATUS_COPY) == 0)
            return {reinterpret_cast<const uint8_t*>(&slot) + slot.tp_mac, slot.tp_snaplen};
        m_queued.resize(kLargestFrame);
        ssize_t size = 0;
        do {
            size = recv(m_socket.Number(), m_queued.data(), m_queued.size(), 0);
        } while (size < 0 && errno == ENETDOWN);  // reported once, ahead of the queued frame
        return ByteView(m_queued).first(size < 0 ? 0 : static_cast<size_t>(size));
    }

    // Loopback shows every frame twice, leaving and arriving.
    bool IsLoopbackTwin(const tpacket2_hdr& slot) const {
        const auto* address = reinterpret_cast<const uint8_t*>(&slot) + TPACKET_ALIGN(sizeof slot);
        return m_isLoopback && reinterpret_cast<const sockaddr_ll*>(address)->sll_pkttype == PACKET_OUTGOING;
    }

    static RawFrame Describe(ByteView bytes, const tpacket2_hdr& slot, uint32_t status) {
        RawFrame frame{.bytes = bytes};
        const bool mergedByCard = (status & TP_STATUS_CSUM_VALID) != 0 && bytes.size() > ETH_FRAME_LEN;
        if ((status & TP_STATUS_CSUMNOTREADY) != 0 || mergedByCard) frame.checksum = ChecksumState::LeftToCard;
        if ((status & TP_STATUS_VLAN_VALID) != 0) {
            const uint32_t type = (status & TP_STATUS_VLAN_TPID_VALID) != 0 ? slot.tp_vlan_tpid : ETH_P_8021Q;
            frame.strippedTag = type << 16 | slot.tp_vlan_tci;
        }
        return frame;
    }

    std::string m_name;
    Descriptor m_socket;
    Descriptor m_hostSocket;
    MacAddress m_address;
    bool m_isLoopback = false;

    std::unique_ptr<uint8_t, Unmap> m_ring{nullptr, Unmap{0}};
    size_t m_slotSize = 0;
    size_t m_blockCount = 0;
    size_t m_block = 0;
    size_t m_offset = 0;
    tpacket2_hdr* m_held = nullptr;  // the slot of the frame last handed out
    ByteBuffer m_queued;
    uint64_t m_cutShort = 0;
};

}  // namespace

std::unique_ptr<Adapter> OpenRingAdapter(const std::string& interfaceName, size_t ringBytes) {
    return std::make_unique<RingAdapter>(interfaceName, ringBytes);
}

}  // namespace ql
