// Reads the fields of a message's or a part's header.
#pragma once

#include <string_view>

#include "mail/MailMessage.h"

namespace ql {

MailEnvelope ReadEnvelope(std::string_view header);

/// A body without content, as the header's Content- fields declare it.
MailBody ReadContentFields(std::string_view header);

}  // namespace ql
