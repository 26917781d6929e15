// A stored message through the parser, every decoder and the header searches.
#include "mail/AttachmentDecoder.h"
#include "mail/BlockEncoding.h"
#include "mail/EncodedWords.h"
#include "mail/HeaderSearch.h"
#include "mail/MimeParts.h"
#include "platform/Bytes.h"

namespace {

using namespace ql;

// Visits a body and all the parts nested in it, and tries to decode those that have no parts of
// their own. What a part decodes to is parsed but not walked in turn.
void Walk(const MailBody& body) {
    GetAttachmentName(body);
    for (const MailBody& part : body.parts) Walk(part);
    if (const auto decoded = body.parts.empty() ? DecodePart(body) : std::nullopt) ParseDecodedPart(body, *decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = AsText({data, size});
    Walk(ParseMailMessage(text).body);
    HasAttachment(text);
    // The decoders also get the raw input, so that they are reached without a well-formed message
    // around it.
    DecodeEncodedWords(text);
    DecodeUuencode(text);
    DecodeXxencode(text);
    DecodeBinHex(text);
    FindFieldText(text, "From:", "a\nb", {.fold = true});
    // The predicate refuses every text, so no match ends the search early.
    MatchDecodedField(
        text, "To:", [](std::string_view) { return false; }, kHeaderField, CodePage::Japanese);
    return 0;
}
