// Which parts of a message are attachments, and what they are called; shared by the views and the virus check.
#pragma once

#include <string>
#include <string_view>

#include "mail/MailMessage.h"

namespace ql {

/// The NAME parameter, else the disposition's file name, else the description, with encoded words decoded. The sender
/// chose it: it is no safe path.
std::string GetAttachmentName(const MailBody& part);

/// Whether a text part was sent as a file rather than as the message's text.
bool IsTextAttachment(const MailBody& part);

bool IsHtmlPart(const MailBody& part);

/// Delivery reports, signatures and mailers' own data, which are never listed as attachments.
bool IsSkippedMimePart(const MailBody& part);

/// The text without the blanks and control characters at its end; its first character always stays.
std::string_view TrimTrailingNonGraphic(std::string_view text);

/// Whether a token of the list, split at white space, semicolons and quotes, begins with the prefix in any case.
bool TokenListContains(std::string_view list, std::string_view prefix);

}  // namespace ql
