/*
 * Holds the tables that name the conditions and their choices, and the functions that look up,
 * check and word a condition's parameters. DescribeCondition finds the entry for a condition, and
 * the ParamForm in that entry selects the branch in CheckParams and DescribeParams. The form alone
 * decides which columns of a RuleParamRow carry meaning, so both switches must agree on them. A
 * check answers with the text of the first problem found, or with an empty string. BytesPlace and
 * the duration functions convert the numbers that pack several values into one.
 */
#include "rules/edit/Conditions.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/Format.h"
#include "core/text/Wildcard.h"
#include "driver/RequestUrl.h"
#include "engines/ContentCheckResult.h"
#include "engines/UrlCategories.h"
#include "rules/RatingList.h"
#include "rules/edit/Wording.h"

namespace ql {
namespace {

constexpr EventType kGeneral = EventType::General;
constexpr EventType kIntrusion = EventType::Intrusion;

// A name for one parser stands before the condition's common name.
constexpr ConditionInfo kConditions[] = {
    {Condition::SessionEnd, "Any session"},
    {Condition::Subject, "Subject contains", ParamForm::Keywords},
    {Condition::From, "Sender contains", ParamForm::Keywords},
    {Condition::Recipient, "Newsgroup contains", ParamForm::Keywords, kGeneral, ParserId::Nntp},
    {Condition::Recipient, "Recipient contains", ParamForm::Keywords},
    {Condition::Body, "Message text contains", ParamForm::Keywords},
    {Condition::MessageSize, "Message is larger than", ParamForm::Size},
    {Condition::Encrypted, "Message is encrypted", ParamForm::Dummy},
    {Condition::ForgedSender, "Sender looks forged", ParamForm::Dummy, kIntrusion},
    {Condition::Group, "Newsgroup opened matches", ParamForm::Patterns},
    {Condition::UrlCategory, "Block/Report URL by Category", ParamForm::Categories, EventType::Url},
    {Condition::Rating, "URL rating violation", ParamForm::Rating, EventType::Url},
    {Condition::UrlHost, "Site asked of a proxy ends with", ParamForm::ProxyHost, EventType::Url},
    {Condition::Title, "Page title contains", ParamForm::Keywords},
    {Condition::PageText, "Page text contains", ParamForm::Keywords},
    {Condition::ActiveContent, "Page holds active content", ParamForm::ActiveContent, EventType::ActiveContent},
    {Condition::User, "User name contains", ParamForm::Keywords},
    {Condition::File, "File extension is", ParamForm::Keywords},
    {Condition::UploadSize, "Upload is larger than", ParamForm::Size},
    {Condition::TransferSize, "Transfer reaches", ParamForm::TransferSize},
    {Condition::Duration, "Session length is", ParamForm::Duration},
    {Condition::LoginFailure, "Login fails", ParamForm::None, kIntrusion},
    {Condition::ForeignPort, "PORT command names another host", ParamForm::None, kIntrusion},
    {Condition::SiteCommand, "Client sends a SITE command", ParamForm::None, kIntrusion},
    {Condition::DnsAnyQuery, "Query asks for every record", ParamForm::None, kIntrusion},
    {Condition::Text, "Client sends a line with", ParamForm::Keywords, kIntrusion, ParserId::Ftp},
    {Condition::Text, "Data contains the text", ParamForm::Keywords, kIntrusion},
    {Condition::ServerText, "Client types all the words of", ParamForm::Keywords, kIntrusion, ParserId::Telnet},
    {Condition::ServerText, "Client sends the phrase", ParamForm::Keywords, kIntrusion},
    {Condition::AnyString, "Data matches the pattern", ParamForm::Patterns, kIntrusion},
    {Condition::Bytes, "Data contains the bytes", ParamForm::Bytes, kIntrusion},
    {Condition::RequestReply, "One side answers the other", ParamForm::RequestReply, kIntrusion},
    {Condition::LongRequest, "Request is longer than", ParamForm::LongRequest, kIntrusion},
};
// DescribeCondition returns a reference, so the fallback needs static storage too. Its form is
// None, so it takes no parameters.
constexpr ConditionInfo kUnknownCondition{Condition{}, "Unknown condition"};

// These bits belong to number1 of an ActiveContent row. The last one says that number2 matters as
// well, see CheckActiveContent.
constexpr NamedBit kActiveContent[] = {
    {ContentFlag::kActiveX, "ActiveX"},        {ContentFlag::kJavaScript, "JavaScript"},
    {ContentFlag::kVbScript, "VBScript"},      {ContentFlag::kPlugIn, "Plug-ins"},
    {ContentFlag::kApplet, "Any Java applet"}, {ContentFlag::kAppletBehaviour, "Applets that misbehave"}};

constexpr NamedBit kAppletBehaviours[] = {{AppletBehaviour::kReadFile, "Read a file"},
                                          {AppletBehaviour::kWriteFile, "Write a file"},
                                          {AppletBehaviour::kListen, "Listen on a port"},
                                          {AppletBehaviour::kConnect, "Connect to a port"},
                                          {AppletBehaviour::kSend, "Send data"},
                                          {AppletBehaviour::kReceive, "Receive data"},
                                          {AppletBehaviour::kGetLocalInfo, "Get local information"},
                                          {AppletBehaviour::kGetRemoteInfo, "Get remote information"},
                                          {AppletBehaviour::kExecute, "Run a program"},
                                          {AppletBehaviour::kLoadLibrary, "Load a library"},
                                          {AppletBehaviour::kSetSecurityManager, "Set the security manager"},
                                          {AppletBehaviour::kSetProperties, "Set properties"},
                                          {AppletBehaviour::kSetClassLoader, "Set the class loader"},
                                          {AppletBehaviour::kExit, "Exit the browser"}};

constexpr size_t kRsaci = CRatingLevels::kRsaci;
constexpr size_t kSafeSurf = CRatingLevels::kSafeSurf;
// System and code together identify a category. The name does not, since "Nudity" and "Violence"
// occur in both systems. DescribeRating lists its results in the order of this table.
constexpr RatingCategory kRatingCategories[] = {{kRsaci, 0, 4, "Nudity"},
                                                {kRsaci, 1, 4, "Sex"},
                                                {kRsaci, 2, 4, "Violence"},
                                                {kRsaci, 3, 4, "Language"},
                                                {kSafeSurf, 0, 9, "Age range"},
                                                {kSafeSurf, 1, 9, "Profanity"},
                                                {kSafeSurf, 2, 9, "Heterosexual themes"},
                                                {kSafeSurf, 3, 9, "Homosexual themes"},
                                                {kSafeSurf, 4, 9, "Nudity"},
                                                {kSafeSurf, 5, 9, "Violence"},
                                                {kSafeSurf, 6, 9, "Sex, violence, profanity"},
                                                {kSafeSurf, 7, 9, "Intolerance"},
                                                {kSafeSurf, 8, 9, "Drug use"},
                                                {kSafeSurf, 9, 9, "Other adult themes"},
                                                {kSafeSurf, 10, 9, "Gambling"}};

constexpr std::string_view kProxySchemes[] = {"http", "ftp", "gopher"};

// The upper 24 bits hold an offset and the low byte holds the directions. All 24 bits set means no
// fixed offset, which is why kMaxOffset ends at 0xFFFFFE: one more, shifted by 8, would be this
// very value.
constexpr uint32_t kAnywhere = 0xFFFFFF00;

// Gives callers a default row for an empty list, so that they can read its columns without testing
// for one. Otherwise the reference points into params and lives no longer than that list does.
const RuleParamRow& FirstOf(const ParamRows& params) {
    static const RuleParamRow kEmpty;
    return params.empty() ? kEmpty : params.front();
}

// Turns a test into the result of a check: true gives the empty string that stands for no problem.
std::string Unless(bool sound, std::string_view problem) {
    return std::string(sound ? "" : problem);
}

std::string CheckPatterns(const ParamRows& params) {
    for (const RuleParamRow& param : params) {
        if (!CWildcardPattern(param.string).IsValid()) return Format("%s is no valid pattern.", Quoted(param.string));
    }
    // The loop has nothing to object to in an empty list, so that case is caught here.
    return Unless(!params.empty(), "Enter at least one pattern.");
}

std::string CheckBytes(const ParamRows& params) {
    for (const RuleParamRow& param : params) {
        // Two digits make a byte, and only capital letters count as digits: "0A1F" passes, while
        // "ABC" fails for its odd length and "0a" for its small letter.
        if (param.message.size() % 2 != 0 || param.message.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
            return Format("%s is not made of pairs of hexadecimal digits.", Quoted(param.message));
        }
    }
    return Unless(!params.empty(), "Enter at least one byte.");
}

// Number1 is the limit below which a session is too short, number2 the one above which it is too
// long, and zero means that the limit is not set.
std::string CheckDuration(const RuleParamRow& param) {
    if (param.number1 == 0 && param.number2 == 0) return "Set at least one of the two times.";
    // The packed numbers can be compared directly because hours stand in the highest byte: 0:30:00
    // is 0x1E00 and 1:00:00 is 0x10000. With "under 1:00:00 or over 0:30:00" every session would
    // match, so that order is refused. Equal limits pass, as a session of exactly that length
    // matches neither.
    return Unless(param.number2 == 0 || param.number1 <= param.number2,
                  "With these times every session is too short or too long.");
}

std::string CheckActiveContent(const RuleParamRow& param) {
    if (param.number1 == 0) return "Tick at least one kind of content.";
    // Number2 is looked at only when the behaviour bit is set. Without that bit the row is already
    // complete.
    if ((param.number1 & ContentFlag::kAppletBehaviour) == 0) return {};
    // Any applet includes those that misbehave, so the two bits exclude each other.
    if ((param.number1 & ContentFlag::kApplet) != 0) return "Tick either any applet or those that misbehave.";
    return Unless(param.number2 != 0, "Tick what an applet must not do.");
}

std::string CheckProxyHost(const RuleParamRow& param) {
    if (param.string.empty()) return "Enter the ending of the site's name.";
    // The text is compared with the end of a bare host name, so a scheme, port, path or wildcard
    // has no place in it: "example.com" passes, "example.com:80" and "*.example.com" do not.
    return Unless(param.string.size() <= kMaxUrlHost && param.string.find_first_of(" /\\:*") == std::string::npos,
                  "Enter only the ending of a name, such as example.com.");
}

// The member pointer selects the column to quote, since Bytes rows keep their text in message and
// the other listed forms in string.
std::string DescribeEach(const ParamRows& params, std::string RuleParamRow::*text) {
    std::vector<std::string> texts;
    for (const RuleParamRow& param : params) texts.push_back(Quoted(param.*text));
    return JoinWords(texts, " or ");
}

// String always holds the server's text and message the client's. Number1 only tells the order:
// nonzero means that the client speaks first.
std::string DescribeRequestReply(const RuleParamRow& param) {
    const std::string server = "server " + Quoted(param.string);
    const std::string client = "client " + Quoted(param.message);
    return param.number1 != 0 ? Format("(%s, then %s)", client, server) : Format("(%s, then %s)", server, client);
}

std::string DescribeDuration(const RuleParamRow& param) {
    const auto clock = [](uint32_t packed) {
        // The shift binds tighter than the mask, so each term cuts out one byte: 0x010203 becomes
        // "1:02:03".
        return Format("%d:%02d:%02d", packed >> 16 & 0xFF, packed >> 8 & 0xFF, packed & 0xFF);
    };
    std::vector<std::string> limits;
    // A limit of zero is not set and is left out, so one limit alone reads without the "or".
    if (param.number1 != 0) limits.push_back("under " + clock(param.number1));
    if (param.number2 != 0) limits.push_back("over " + clock(param.number2));
    return JoinWords(limits, " or ");
}

// No names give an empty string and not a pair of empty brackets. CheckParams depends on this to
// see that a rating row selects nothing.
std::string InBrackets(const std::vector<std::string>& names) {
    return names.empty() ? "" : "(" + JoinWords(names, ", ") + ")";
}

std::string DescribeActiveContent(const RuleParamRow& param) {
    std::vector<std::string> names;
    for (const NamedBit& content : kActiveContent) {
        if ((param.number1 & content.bit) != 0) names.emplace_back(content.name);
    }
    return InBrackets(names);
}

std::string DescribeRating(const RuleParamRow& param) {
    // Text that cannot be parsed is treated like a default CRatingLevels, so this function reports
    // no error of its own.
    const CRatingLevels levels = ParseRatingList(param.message).value_or(CRatingLevels{});
    std::vector<std::string> names;
    for (const RatingCategory& category : kRatingCategories) {
        for (const RatingEntry entry : levels.systems[category.system]) {
            // Entries whose code is not in the table are passed over, so a list made only of such
            // codes yields an empty text and CheckParams refuses it.
            if (entry.category == category.code) names.push_back(Format("%s from %d", category.name, entry.level));
        }
    }
    return InBrackets(names);
}

std::string DescribeCategories(const RuleParamRow& param) {
    std::vector<std::string> names;
    for (size_t position = 0; position < kUrlCategoryCount; ++position) {
        if ((param.number1 >> position & 1) != 0) names.push_back(UrlCategoryName(position));
    }
    return InBrackets(names);
}

}  // namespace

// Entries for a single parser are skipped. Each condition appears exactly once as long as it has
// one entry without a parser, so a new parser name needs such a common entry beside it.
std::vector<Condition> AllConditions() {
    std::vector<Condition> conditions;
    for (const ConditionInfo& info : kConditions) {
        if (!info.parser) conditions.push_back(info.condition);
    }
    return conditions;
}

const ConditionInfo& DescribeCondition(Condition condition, ParserId parser) {
    for (const ConditionInfo& info : kConditions) {
        // An entry without a parser takes on the one asked for and so fits them all. Recipient
        // with Nntp stops at "Newsgroup contains"; with another parser that entry fails and the
        // search goes on to "Recipient contains". The first match wins, hence the order of the
        // table.
        if (info.condition == condition && info.parser.value_or(parser) == parser) return info;
    }
    return kUnknownCondition;
}

// The general list offers everything. For the others, DefaultTcp leads to the common entry,
// because no entry in the table is meant for that parser. The list given in a parser's own entry
// therefore has no say here.
bool IsOfferedIn(EventType list, Condition condition) {
    return list == EventType::General || DescribeCondition(condition, ParserId::DefaultTcp).list == list;
}

std::string CheckParams(ParamForm form, const ParamRows& params) {
    const RuleParamRow& first = FirstOf(params);
    // There is no default label, so a compiler can warn when a new ParamForm is not handled. The
    // return after the switch serves values outside the enum.
    switch (form) {
        case ParamForm::None:
        case ParamForm::Dummy:
            return {};
        case ParamForm::Keywords:
            // Only the first row is tested. An empty list arrives here as the default row.
            return Unless(!first.string.empty(), "Enter at least one word or phrase.");
        case ParamForm::Patterns:
            return CheckPatterns(params);
        case ParamForm::Bytes:
            return CheckBytes(params);
        case ParamForm::RequestReply:
            return Unless(!first.string.empty() && !first.message.empty(), "Enter both texts.");
        case ParamForm::Size:
            // Size keeps its limit in number1, whereas LongRequest and TransferSize keep theirs in
            // number2. DescribeParams reads them in the same way.
            return Unless(first.number1 != 0, "Enter a size above zero.");
        case ParamForm::LongRequest:
        case ParamForm::TransferSize:
            return Unless(first.number2 != 0, "Enter a size above zero.");
        case ParamForm::Duration:
            return CheckDuration(first);
        case ParamForm::ActiveContent:
            return CheckActiveContent(first);
        case ParamForm::Rating:
            return Unless(!DescribeRating(first).empty(), "Set a level for at least one category.");
        case ParamForm::Categories:
            return Unless((first.number1 | first.number2) != 0, "Tick at least one category.");
        case ParamForm::ProxyHost:
            return CheckProxyHost(first);
    }
    return {};
}

std::string DescribeParams(ParamForm form, const ParamRows& params) {
    const RuleParamRow& first = FirstOf(params);
    switch (form) {
        case ParamForm::None:
        case ParamForm::Dummy:
            return {};
        case ParamForm::Keywords:
        case ParamForm::Patterns:
        case ParamForm::ProxyHost:
            return DescribeEach(params, &RuleParamRow::string);
        case ParamForm::Bytes:
            return DescribeEach(params, &RuleParamRow::message);
        case ParamForm::RequestReply:
            return DescribeRequestReply(first);
        case ParamForm::LongRequest:
            // Number1 works as a switch here: nonzero adds the text with which the request must
            // begin.
            return DescribeSize(first.number2) + (first.number1 != 0 ? " and begins with " + Quoted(first.string) : "");
        case ParamForm::Size:
            return DescribeSize(first.number1);
        case ParamForm::TransferSize:
            return DescribeSize(first.number2);
        case ParamForm::Duration:
            return DescribeDuration(first);
        case ParamForm::ActiveContent:
            return DescribeActiveContent(first);
        case ParamForm::Rating:
            return DescribeRating(first);
        case ParamForm::Categories:
            return DescribeCategories(first);
    }
    return {};
}

// Takes the directions from the two lowest bits and the offset from the upper 24: 0x1001 gives
// kClient and offset 16. From kAnywhere upwards there is no offset, whatever the low byte holds.
BytesPlace BytesPlace::Unpack(uint32_t number) {
    return {number & (kClient | kServer), number >= kAnywhere ? std::nullopt : std::optional(number >> 8)};
}

// The reverse of Unpack: offset 16 with kClient gives 16 << 8 | 1, which is 0x1001. The offset
// must not exceed kMaxOffset, or it would be read back as anywhere or lose its upper bits.
uint32_t BytesPlace::Pack() const {
    return (offset ? *offset << 8 : kAnywhere) | directions;
}

// Splits the seconds into clock parts and gives each a byte: 3723 seconds are 1:02:03 and become
// 0x010203. The duration must not be negative and must stay below 256 hours, because
// UnpackDuration reads only eight bits for the hours.
uint32_t PackDuration(std::chrono::seconds duration) {
    const std::chrono::hh_mm_ss time(duration);
    return static_cast<uint32_t>(time.hours().count() << 16 | time.minutes().count() << 8 | time.seconds().count());
}

std::chrono::seconds UnpackDuration(uint32_t number) {
    return std::chrono::hours(number >> 16 & 0xFF) + std::chrono::minutes(number >> 8 & 0xFF) +
           std::chrono::seconds(number & 0xFF);
}

// This span and those below view static tables, so callers may keep them.
std::span<const NamedBit> ActiveContentNames() {
    return kActiveContent;
}

std::span<const NamedBit> AppletBehaviourNames() {
    return kAppletBehaviours;
}

std::span<const RatingCategory> AllRatingCategories() {
    return kRatingCategories;
}

std::span<const std::string_view> ProxySchemeNames() {
    return kProxySchemes;
}

}  // namespace ql
