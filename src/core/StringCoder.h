// Seals the secrets that must be read back: AES-256-GCM under the installation's own key, as base64.
#pragma once

#include <array>
#include <string>

#include "platform/File.h"

namespace ql {

class CKTAStrCrypt {
public:
    /// What Decode gives for a text that this key did not seal.
    static constexpr std::string_view kUnusable = "\n";

    /// Draws a key and stores it when the file is missing. Throws Error, also for a damaged file, which stays as it is.
    explicit CKTAStrCrypt(const Path& keyFile);

    std::string Encode(std::string_view text) const;
    std::string Decode(std::string_view coded) const;

private:
    std::array<uint8_t, 32> m_key{};
};

}  // namespace ql
