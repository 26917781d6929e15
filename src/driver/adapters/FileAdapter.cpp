// Reads a pcap or pcapng file.
#include <pcap/pcap.h>
#include <stdio_ext.h>

#include <cerrno>
#include <vector>

#include "core/Trace.h"
#include "driver/adapters/Adapter.h"
#include "platform/Error.h"

namespace ql {
namespace {

class FileAdapter final : public Adapter {
public:
    explicit FileAdapter(std::string path) : m_path(std::move(path)) {
        FILE* stream = std::fopen(m_path.c_str(), "rbe");
        if (stream == nullptr) {
            const AdapterCode code = errno == ENOENT ? AdapterCode::NotFound : AdapterCode::OpenFailed;
            throw AdapterError(code, FileError("open the capture file", m_path).what());
        }
        std::setvbuf(stream, m_readBuffer.data(), _IOFBF, m_readBuffer.size());
        __fsetlocking(stream, FSETLOCKING_BYCALLER);

        char reason[PCAP_ERRBUF_SIZE] = "";
        m_capture.reset(pcap_fopen_offline(stream, reason));
        if (!m_capture) {
            std::fclose(stream);
            throw AdapterError(AdapterCode::OpenFailed, Format("%s is no capture file: %s.", m_path, reason));
        }
        m_media = MediaOf(pcap_datalink(m_capture.get()));
    }

    Media GetMedia() const override { return m_media; }

    std::optional<RawFrame> Next() override {
        pcap_pkthdr* header = nullptr;
        const u_char* bytes = nullptr;
        const int result = pcap_next_ex(m_capture.get(), &header, &bytes);
        if (result == 1) return RawFrame{.bytes = {bytes, header->caplen}, .checksum = ChecksumState::Unknown};
        if (result == PCAP_ERROR) {
            TraceWrite("The capture file %s ends in damage: %s\r\n", m_path, pcap_geterr(m_capture.get()));
        }
        return std::nullopt;
    }

private:
    Media MediaOf(int linkType) const {
        if (linkType == DLT_EN10MB) return Media::Ethernet;
        if (linkType == DLT_IEEE802) return Media::TokenRing;
        if (linkType == DLT_FDDI) return Media::Fddi;
        throw AdapterError(AdapterCode::UnsupportedMedia,
                           Format("The capture file %s holds frames of the kind \"%s\"; only Ethernet, Token Ring and "
                                  "FDDI can be read.",
                                  m_path, pcap_datalink_val_to_description_or_dlt(linkType)));
    }

    std::string m_path;
    std::vector<char> m_readBuffer = std::vector<char>(256 * 1024);
    std::unique_ptr<pcap_t, decltype(&pcap_close)> m_capture{nullptr, &pcap_close};
    Media m_media = Media::Ethernet;
};

}  // namespace

std::unique_ptr<Adapter> OpenFileAdapter(const std::string& path) {
    return std::make_unique<FileAdapter>(path);
}

}  // namespace ql
