// Looks through the parts of one message for viruses, active content and overlong attachment names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engines/ContentCheckResult.h"
#include "mail/MailMessage.h"

namespace ql {

class COemsDll;

/// Bits of the option CheckMailHTML1, beside those of ContentFlag.
namespace MailCheckFlag {
inline constexpr uint32_t kViruses = 1U << 31;
inline constexpr uint32_t kLongNames = 1U << 30;
}  // namespace MailCheckFlag

struct MailCheckOptions {
    ContentFlags words;
    bool unpackArchives = false;
};

struct MailFinding {
    enum class Kind : uint8_t { Virus, ActiveContent, LongName };

    Kind kind;
    std::string text = {};      ///< The virus's name, or the overlong one.
    ContentFlags content = {};  ///< The active content that was found.
};

/// The first finding in the order of the parts. An attachment that could not be scanned is written to the trace log.
std::optional<MailFinding> CheckMessage(const MailMessage& message, const MailCheckOptions& options, COemsDll& engines);

}  // namespace ql
