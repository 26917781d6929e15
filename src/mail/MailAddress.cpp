#include "mail/MailAddress.h"

#include "mail/FieldSyntax.h"

namespace ql {
namespace {

constexpr std::string_view kWordDelimiters = " \t()<>@,;:\\[]";
constexpr std::string_view kHostDelimiters = " \t()<>@,;:\\";

std::string ReadPhrase(FieldReader& in) {
    std::string phrase;
    while (true) {
        in.SkipSpace();
        const bool isQuoted = in.NextIs('"');
        const std::string word = in.Word(kWordDelimiters);
        if (word.empty() && !isQuoted) return phrase;
        if (!phrase.empty()) phrase += ' ';
        phrase += word;
    }
}

/// Reads "mailbox@host" into the address; a comment after it is the name of one that has none.
bool ReadPlainAddress(FieldReader& in, MailAddress& address) {
    in.SkipSpace();
    address.mailbox = in.Word(kWordDelimiters);
    std::string comment = in.SkipSpace();
    if (in.Take('@')) {
        in.SkipSpace();
        address.host = in.Word(kHostDelimiters);
        comment = in.SkipSpace();
    }
    if (address.personalName.empty()) address.personalName = std::move(comment);
    return !address.mailbox.empty();
}

/// Reads what follows a '<'.
bool ReadRouteAddress(FieldReader& in, MailAddress& address) {
    in.SkipSpace();
    if (in.NextIs('@')) {
        address.route = in.Word(":>");
        if (!in.Take(':')) return false;
    }
    if (!ReadPlainAddress(in, address) || !in.Take('>')) return false;
    std::string comment = in.SkipSpace();
    if (address.personalName.empty()) address.personalName = std::move(comment);
    return true;
}

std::optional<MailAddress> ReadAddress(FieldReader& in) {
    const FieldReader start = in;
    MailAddress address{.personalName = ReadPhrase(in)};
    if (in.Take('<')) return ReadRouteAddress(in, address) ? std::optional(address) : std::nullopt;
    in = start;
    address = {};
    return ReadPlainAddress(in, address) ? std::optional(address) : std::nullopt;
}

bool TakeGroupName(FieldReader& in) {
    FieldReader ahead = in;
    ReadPhrase(ahead);
    if (!ahead.Take(':')) return false;
    in = ahead;
    return true;
}

}  // namespace

std::optional<std::vector<MailAddress>> ParseAddressList(std::string_view value) {
    std::vector<MailAddress> addresses;
    FieldReader in(value);
    for (in.SkipSpace(); !in.AtEnd() && addresses.size() < kMostAddresses; in.SkipSpace()) {
        if (in.Take(',') || in.Take(';') || TakeGroupName(in)) continue;
        auto address = ReadAddress(in);
        if (!address || !(in.AtEnd() || in.NextIs(',') || in.NextIs(';'))) return std::nullopt;
        addresses.push_back(std::move(*address));
    }
    return addresses;
}

std::string FormatMailAddress(const MailAddress& address) {
    return address.host.empty() ? address.mailbox : address.mailbox + '@' + address.host;
}

std::string FormatAddress(const MailAddress& address) {
    const std::string text = FormatMailAddress(address);
    return address.personalName.empty() || text.empty() ? text : address.personalName + " <" + text + '>';
}

}  // namespace ql
