#include "mail/MailHeader.h"

#include <algorithm>

#include "core/Ascii.h"
#include "mail/Lines.h"

namespace ql {
namespace {

constexpr size_t kMostOtherFields = 1000;

template <class Member>
struct KnownField {
    std::string_view name;
    Member MailEnvelope::*member;
};

constexpr KnownField<std::vector<MailAddress>> kAddressFields[] = {
    {"FROM", &MailEnvelope::from}, {">FROM", &MailEnvelope::from}, {"SENDER", &MailEnvelope::sender},
    {"TO", &MailEnvelope::to},     {"CC", &MailEnvelope::cc},      {"REPLY-TO", &MailEnvelope::replyTo},
    {"BCC", &MailEnvelope::bcc}};

constexpr KnownField<std::string> kTextFields[] = {{"DATE", &MailEnvelope::date},
                                                   {"SUBJECT", &MailEnvelope::subject},
                                                   {"IN-REPLY-TO", &MailEnvelope::inReplyTo},
                                                   {"MESSAGE-ID", &MailEnvelope::messageId},
                                                   {"NEWSGROUPS", &MailEnvelope::newsgroups}};

/// Unknown fields with these initials, Received above all, are not kept.
constexpr std::string_view kDroppedInitials = "BCDFIMNRST>";

struct TypeName {
    std::string_view name;
    std::string_view defaultSubtype;
};

/// In the order of MailType.
constexpr TypeName kTypeNames[] = {
    {"TEXT", "PLAIN"},  {"MULTIPART", "MIXED"}, {"MESSAGE", "RFC822"}, {"APPLICATION", "OCTET-STREAM"},
    {"AUDIO", "BASIC"}, {"IMAGE", "UNKNOWN"},   {"VIDEO", "UNKNOWN"}};

/// Calls `visit` with each field's name in upper case and its unfolded value.
template <class Visit>
void ForEachField(std::string_view header, Visit visit) {
    while (!header.empty()) {
        const std::string field = Unfold(TakeFoldedLine(header));
        const std::string_view text = TrimLeft(field);
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        visit(ToUpper(text.substr(0, text.find_first_of(" \t:"))), Trim(text.substr(colon + 1)));
    }
}

std::string SqueezeBlanks(std::string_view value) {
    std::string squeezed;
    for (const char c : value) {
        const bool isBlank = IsBlank(c) || c == '\r';
        if (!isBlank || !squeezed.ends_with(' ')) squeezed += isBlank ? ' ' : c;
    }
    return squeezed;
}

void AppendAddresses(std::string_view value, std::vector<MailAddress>& list) {
    if (list.size() >= kMostAddresses) return;
    if (const auto addresses = ParseAddressList(value)) {
        list.insert(list.end(), addresses->begin(), addresses->end());
    } else {
        list.clear();
    }
}

void ApplyField(const std::string& name, std::string value, MailEnvelope& envelope) {
    const bool isFollowup = name == "FOLLOWUP-TO";
    if (isFollowup || name == "NEWSGROUPS") std::erase(value, ' ');

    const auto hasName = [&](const auto& field) { return field.name == name; };
    if (const auto* addresses = std::ranges::find_if(kAddressFields, hasName); addresses != std::end(kAddressFields)) {
        AppendAddresses(value, envelope.*addresses->member);
    } else if (const auto* text = std::ranges::find_if(kTextFields, hasName); text != std::end(kTextFields)) {
        if ((envelope.*text->member).empty()) envelope.*text->member = std::move(value);
    } else if (isFollowup || kDroppedInitials.find(name.front()) == std::string_view::npos) {
        if (envelope.otherFields.size() < kMostOtherFields) envelope.otherFields.push_back({name, std::move(value)});
    }
}

std::string NextMimeWord(FieldReader& in) {
    in.SkipSpace();
    std::string word = ToUpper(in.Word(kMimeDelimiters));
    in.SkipSpace();
    return word;
}

void ApplyContentType(std::string_view value, MailBody& body) {
    FieldReader in(value);
    const std::string name = NextMimeWord(in);
    const auto* known = std::ranges::find(kTypeNames, name, &TypeName::name);
    body.type = static_cast<MailType>(known - std::begin(kTypeNames));
    if (in.Take('/')) body.subtype = NextMimeWord(in);
    if (body.subtype.empty()) body.subtype = body.type == MailType::Unknown ? "UNKNOWN" : known->defaultSubtype;
    body.parameters = ReadParameters(in);
}

}  // namespace

MailEnvelope ReadEnvelope(std::string_view header) {
    MailEnvelope envelope;
    ForEachField(header, [&](const std::string& name, std::string_view value) {
        ApplyField(name, SqueezeBlanks(value), envelope);
    });
    std::ranges::reverse(envelope.otherFields);
    if (envelope.sender.empty()) envelope.sender = envelope.from;
    if (envelope.replyTo.empty()) envelope.replyTo = envelope.from;
    return envelope;
}

MailBody ReadContentFields(std::string_view header) {
    MailBody body;
    ForEachField(header, [&](const std::string& name, std::string_view value) {
        if (name == "CONTENT-TYPE" && body.subtype.empty()) ApplyContentType(value, body);
        if (name == "CONTENT-ID") body.id = value;
        if (name == "CONTENT-DISPOSITION") body.disposition = value;
        if (name == "CONTENT-DESCRIPTION") body.description = SqueezeBlanks(value);
        if (name == "CONTENT-TRANSFER-ENCODING") {
            FieldReader in(value);
            body.encoding = EncodingOfName(NextMimeWord(in));
        }
    });
    if (body.subtype.empty()) body.subtype = "PLAIN";
    return body;
}

}  // namespace ql
