// The bytes of the traffic that belongs to no followed protocol, by service or by server port.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/Ids.h"
#include "core/SavedTable.h"
#include "platform/KeyedHash.h"
#include "store/Changes.h"

namespace ql {

struct OtherServiceKey {
    static constexpr uint16_t kIsServiceId = 0x100;
    static constexpr uint16_t kIsProtocolCode = 0x200;

    uint32_t key = 0;      ///< a service id, or a server port in network order in both halves
    uint16_t keyWord = 0;  ///< the IP protocol and the bits above

    static OtherServiceKey OfService(ServiceId service, uint8_t ipProtocol);
    static OtherServiceKey OfPort(uint16_t serverPort, uint8_t ipProtocol);

    uint8_t IpProtocol() const { return static_cast<uint8_t>(keyWord); }
    uint64_t Packed() const { return uint64_t{keyWord} << 32 | key; }
    bool operator==(const OtherServiceKey&) const = default;
};

/// The flags that FormatServiceName takes with the key.
uint32_t ServiceKeyToFlags(uint16_t keyWord);

struct OtherServiceRow {
    OtherServiceKey service;
    double bytes = 0;
};

/// Locks itself.
class COtherServicesTable final : public SavedTable {
public:
    void AddBytes(OtherServiceKey service, double bytes);

    double GetTotal() const;
    RevisionNumber Revision() const;
    Changes<OtherServiceRow> ChangesSince(RevisionNumber seen) const;
    void Reset() { Clear(); }

    std::string_view FileName() const override { return "OthrSrvc.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;

private:
    static constexpr size_t kGrowthStep = 1024;

    struct Entry {
        OtherServiceRow values;
        RevisionNumber revision = 0;
    };
    struct Content {
        std::vector<Entry> entries;
        std::unordered_map<uint64_t, size_t, KeyedHasher> index;
        double total = 0;
        /// In entries, as the file keeps it: it grows by steps before it is full, and a loaded file may raise it.
        size_t capacity = kGrowthStep;

        Entry& FindOrAdd(OtherServiceKey service);
        void Grow();
    };

    void Replace(Content content);

    mutable std::mutex m_mutex;
    Content m_content;
    RevisionCounter m_revision;
};

}  // namespace ql
