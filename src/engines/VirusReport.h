// What the virus engine tells about a file, and about the viruses it knows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ql {

struct VirusScanResult {
    enum class Verdict : uint8_t {
        Clean,
        Infected,
        Failed,
        Unavailable,  ///< No scanner or no signatures; the trace log has been told once.
    };

    Verdict verdict = Verdict::Clean;
    std::string text = {};  ///< The virus's name, or why the scan failed.
};

namespace VirusFlag {
inline constexpr uint32_t kMacro = 0x4;
inline constexpr uint32_t kTrojan = 0x800;
inline constexpr uint32_t kDropper = 0x2000;
}  // namespace VirusFlag

using VirusVisitor = std::function<bool(std::string_view name, uint32_t flags)>;

}  // namespace ql
