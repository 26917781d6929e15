// A mail or news message taken apart: the header fields that we use, and the tree of its MIME parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/FieldSyntax.h"
#include "mail/MailAddress.h"
#include "mail/TransferEncoding.h"

namespace ql {

struct MailHeaderField {
    std::string name;  ///< In upper case.
    std::string value;
};

/// Texts are unfolded but still hold their encoded words; a field that the header lacks is empty.
struct MailEnvelope {
    std::string date;
    std::vector<MailAddress> from;
    std::vector<MailAddress> sender;   ///< `from` when the header names none.
    std::vector<MailAddress> replyTo;  ///< Likewise.
    std::vector<MailAddress> to;
    std::vector<MailAddress> cc;
    std::vector<MailAddress> bcc;
    std::string subject;
    std::string inReplyTo;
    std::string messageId;
    std::string newsgroups;                    ///< Without blanks.
    std::vector<MailHeaderField> otherFields;  ///< The last one first.
};

enum class MailType : uint8_t { Text, Multipart, Message, Application, Audio, Image, Video, Unknown };

/// The body of a message, or one part of it.
struct MailBody {
    MailType type = MailType::Text;
    MailEncoding encoding = MailEncoding::SevenBit;
    std::string subtype = {};  ///< In upper case.
    std::vector<MailParameter> parameters = {};
    std::string id = {};
    std::string disposition = {};
    std::string description = {};      ///< For a uuencoded or xxencoded block, the name on its begin line.
    std::string_view content = {};     ///< Still encoded; it lies in the message's text.
    std::vector<MailBody> parts = {};  ///< Of a multipart; of an enclosed message, its one body.
    std::shared_ptr<const MailEnvelope> envelope = {};  ///< Of an enclosed message.
    bool opaque = false;  ///< Stands for all that lay beyond the bounds on depth and number of parts.
    size_t lines = 0;     ///< Line feeds in the content of a text or a message.
    size_t size = 0;      ///< Of the content, in bytes.
};

/// Copies share the text that the parts refer to.
struct MailMessage {
    MailEnvelope envelope;
    MailBody body;
    std::shared_ptr<const std::string> text;
    size_t textOffset = 0;  ///< Where the text begins in what was stored.
};

/// What stands around a message in a log: the protocols that end it with a dot line also put a status line before
/// it; a message that was fetched or attached stands as it is.
enum class MailFraming : uint8_t { Protocol, None };

/// Reads a message as a session log keeps it: a status line before it and the dot line after it are not
/// content. Nothing in the text can fail the parse. A body that is neither text nor a message comes as a multipart
/// of an empty text and itself, and so does a text with uuencoded or xxencoded blocks.
MailMessage ParseMailMessage(std::string_view stored, MailFraming framing = MailFraming::Protocol);
/// The same, keeping the text itself rather than a copy of it: a long message is held once.
MailMessage ParseMailMessage(std::string&& stored, MailFraming framing = MailFraming::Protocol);

/// The header alone, for less.
MailEnvelope ParseMailHeader(std::string_view stored);

/// Analyses a part anew from its decoded content, which the caller keeps alive. This finds the parts and blocks that
/// a transfer encoding hid.
MailBody ParseDecodedPart(const MailBody& part, std::string_view decoded);

}  // namespace ql
