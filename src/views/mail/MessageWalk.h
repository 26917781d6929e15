// What a reader sees of a parsed message: its text, the images that its page draws, and its attachments.
#pragma once

#include <string>
#include <vector>

#include "core/text/CodePage.h"
#include "mail/MailMessage.h"

namespace ql {

struct MailAttachment {
    std::string name;  ///< For showing, in UTF-8; the sender chose it.
    const MailBody* part = nullptr;
    bool isMessage = false;  ///< An attached message, which is shown in place of this one.
};

/// A part that the page may draw by its content id.
struct CidPart {
    std::string id;  ///< Without its angle brackets.
    MailAttachment attachment;
};

struct WalkedMessage {
    std::string plain;  ///< UTF-8
    std::string html;   ///< UTF-8
    bool isHtml = false;
    bool hasText = false;
    std::vector<MailAttachment> attachments;
    std::vector<CidPart> cidParts;
};

/// Deeper parts are listed as attachments and not walked.
inline constexpr int kDeepestWalk = 40;

/// Walks the body tree: texts are decoded by their encoding and charset and joined, other parts listed. A text that
/// cannot be decoded is shown as it stands, in the display's code page.
WalkedMessage WalkMessage(const MailBody& body, CodePage page);

/// The name that an attachment is listed under.
std::string MakeAttachmentName(const MailBody& part, CodePage page);

/// The content id of a part without blanks and angle brackets.
std::string CleanContentId(std::string_view id);

}  // namespace ql
