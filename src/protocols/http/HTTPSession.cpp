#include "protocols/http/HTTPSession.h"

#include "actions/ActionPacket.h"
#include "core/Ascii.h"
#include "core/text/CodePageText.h"
#include "core/text/Search.h"
#include "engines/OemsDll.h"
#include "mail/PicsLabels.h"
#include "protocols/http/HttpCredentials.h"
#include "protocols/http/HttpHead.h"
#include "rules/RulesDB.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "store/tree/TreeNode.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ql {
namespace {

constexpr uint64_t kCheckInterval = 64 << 10;
constexpr size_t kMaxTitle = 255;
constexpr std::string_view kNoTitle = "<No Title>";

}  // namespace

HTTPSession::HTTPSession(TcpConnection& connection, const HttpContext& web)
    : CTcpSession(connection), m_web(web), m_showBinaries(web.rules.ShowHttpBinaries()) {}

// Storing.

void HTTPSession::SetRequestHead(std::string_view head) {
    m_request = WithoutUserPart(head);
    m_method = GetRequestMethod(head);
    AddRequestBytes(head);
}

void HTTPSession::AddRequestBytes(std::string_view bytes) {
    StoreWithinMemory(Direction::Client, bytes, FragmentKind::Other);
    CountBytes(bytes.size());
}

void HTTPSession::SetReplyHead(std::string_view head, bool announcesPage) {
    m_isHtml = announcesPage;
    m_isApplet = !m_isHtml && AsksForApplet();
    m_contentRoom = m_isHtml || m_isApplet ? std::numeric_limits<size_t>::max() : kContentSample;
    m_replyStart = Data().All().end;
    static_assert(HttpHeadReader::kMaxLength <= UINT32_MAX);
    m_replyHeadLength = static_cast<uint32_t>(head.size());
    StoreWithinMemory(Direction::Server, head, FragmentKind::Message);
    CountBytes(head.size());
}

void HTTPSession::ExpectContent(uint64_t length) {
    // A page of a gigabyte is paged out long before its end.
    constexpr uint64_t kMaxRoom = 256 << 10;
    ReserveRoom(Direction::Server, static_cast<size_t>(std::min({length, uint64_t{m_contentRoom}, kMaxRoom})));
}

void HTTPSession::AddReplyContent(std::string_view content) {
    content = content.substr(0, m_contentRoom);
    if (content.empty()) return;
    m_contentRoom -= content.size();
    StoreWithinMemory(Direction::Server, content, FragmentKind::Message);
}

void HTTPSession::AddPlainReply(std::string_view bytes) {
    StoreWithinMemory(Direction::Server, bytes, FragmentKind::Data);
    CountBytes(bytes.size());
}

void HTTPSession::CountBytes(uint64_t length) {
    m_totalBytes += length;
    m_bytesSinceCheck += length;
    if (m_bytesSinceCheck < kCheckInterval) return;
    m_bytesSinceCheck = 0;
    CheckImmediateRules();
}

/// While memory is short, what comes goes on to the log at once. The checks of the data, which all come at the end and
/// cover the whole exchange, read it back.
void HTTPSession::StoreWithinMemory(Direction direction, std::string_view bytes, FragmentKind kind) {
    Store(direction, bytes, kind);
    if (Data().HoldsTooMuchWhileShort()) WriteOn();
}

bool HTTPSession::AsksForApplet() const {
    constexpr std::string_view kExtension = ".class";
    const std::string_view target = GetRequestTarget(m_request);
    return IsGet() && target.size() > kExtension.size() && FindKeyword(target, kExtension, kWholeWordAnyCase);
}

HTTPSession::Findings& HTTPSession::Found() {
    if (!m_found) m_found = std::make_unique<Findings>();
    return *m_found;
}

// Reading the page.

std::string_view HTTPSession::Reply() {
    if (!HasReply()) return {};
    const FragmentRange range{m_replyStart, Data().All().end};
    const FragmentList& inMemory = Data().InMemory();
    if (range.end - range.first == 1 && range.first >= inMemory.First()) return inMemory.At(range.first).text;

    std::string& joined = Found().joinedReply;
    joined.clear();
    Data().AnyFragment(range, [&joined](const CFragment& fragment) {
        if (fragment.kind == FragmentKind::Message) joined += fragment.text;
        return joined.size() >= FragmentList::kMaxMessageLength;
    });
    // A log that could not be written cannot be read back.
    if (joined.size() < m_replyHeadLength) joined.assign(m_replyHeadLength, ' ');
    return joined;
}

std::optional<std::string_view> HTTPSession::FindTitle() {
    constexpr std::string_view kOpening = "<TITLE>";
    std::string_view page = PageContent();
    const std::optional<size_t> start = FindKeyword(page, kOpening, kAnyCase);
    if (!start) return std::nullopt;
    page.remove_prefix(*start + kOpening.size());
    const std::optional<size_t> end = FindKeyword(page, "</TITLE>", kAnyCase);
    return end ? std::optional(page.substr(0, *end)) : std::nullopt;
}

const std::optional<std::string>& HTTPSession::PageTitle() {
    std::optional<Findings::Title>& title = Found().title;
    const FragmentNumber end = Data().All().end;
    const uint64_t serverBytes = Data().Bytes(Direction::Server);
    if (!title || title->end != end || title->serverBytes != serverBytes) {
        const std::optional<std::string_view> found = FindTitle();
        title = {end, serverBytes, found ? std::optional<std::string>(*found) : std::nullopt};
    }
    return title->text;
}

std::string_view HTTPSession::RequestTarget() {
    std::optional<std::string_view>& target = Found().requestTarget;
    if (!target) target = GetRequestTarget(m_request);
    return *target;
}

const CRatingLevels& HTTPSession::Ratings() {
    std::optional<CRatingLevels>& ratings = Found().ratings;
    if (!ratings) {
        ratings.emplace();
        if (IsShown()) ParsePicsLabels(Reply(), *ratings);
    }
    return *ratings;
}

std::optional<ContentFlags> HTTPSession::FindActiveContent(const ContentCheckResult& wanted) {
    const std::string_view reply = Reply();
    if (!IsHttpReply(reply.substr(0, m_replyHeadLength))) return std::nullopt;
    const std::optional<ContentCheckResult> found = COemsDll::FCEL_CheckBufferContent(wanted, reply);
    return found ? std::optional(PackContentFlags(*found)) : std::nullopt;
}

// The URL.

const std::optional<RequestUrl>& HTTPSession::Url() {
    std::optional<RequestUrl>& url = Found().url;
    if (std::exchange(m_found->urlParsed, true) || m_method == HttpMethod::Other) return url;
    url = ParseRequestUrl(m_request);
    if (url && !url->absolute && !TakeHostFromServer(*url)) url.reset();
    return url;
}

/// The server's station and the Host field each supply the name that the other lacks. False without a station.
bool HTTPSession::TakeHostFromServer(RequestUrl& url) {
    CStationTable& servers = Context().servers;
    const std::optional<StationInfo> server = servers.GetStation(Endpoints().server.station);
    if (!server) return false;

    if (url.host.empty()) {
        url.host = server->name;
    } else if (Ipv4Address::Parse(url.host)) {
        m_found->hostIsOwnName = false;
    } else if (!server->resolved && servers.SetNameIfUnresolved(server->id, url.host)) {
        m_web.rules.NetObjects().UpdateDomainObjects(url.host, Endpoints().server.ip);
    } else {
        m_found->hostIsOwnName = EqualsNoCase(url.host, server->name);
    }
    return true;
}

UrlCategories HTTPSession::Categories() {
    std::optional<UrlCategories>& categories = Found().categories;
    if (!categories) categories = Url() ? m_web.engines.GetURLCategories(m_found->url->Text()) : UrlCategories{};
    return *categories;
}

// The alert.

std::string HTTPSession::Caption() {
    const std::string_view title = m_isHtml ? FindTitle().value_or("") : "";
    if (title.empty() && m_method == HttpMethod::Other) return std::string(kNoTitle);

    const std::string text = title.empty() ? std::string(GetRequestTarget(m_request).substr(0, kMaxTitle))
                                           : DecodeText(title.substr(0, kMaxTitle), TextMode::Automatic);
    if (m_method == HttpMethod::Put) return "PUT - " + BlankControls(text);
    if (m_method == HttpMethod::Post) return "POST - " + BlankControls(text);
    return text.empty() ? std::string(kNoTitle) : BlankControls(text);
}

void HTTPSession::FillRulePacket(CRulePacket& packet) {
    packet.title = Context().miscTexts.GetId(Caption());
}

void HTTPSession::FillActionPacket(ActionPacket& alert) {
    SetSessionType(alert, SessionType::Http);
    alert.contentKind = m_isHtml || m_isApplet ? ContentKind::WebPage : ContentKind::None;
    alert.recordCode |= TreeFlag::kNeverMerge;
    if (m_found && m_found->matchedContent) {
        alert.contentFlags = m_found->matchedContent->flags;
        alert.contentDetail = m_found->matchedContent->detail;
    }
    if (const std::optional<RequestUrl>& url = Url()) return FillUrl(alert, *url);
    alert.urlSchemeId = alert.urlPathId = alert.record.url = kNoText;
    alert.urlHostId = kNoStation;
}

void HTTPSession::FillUrl(ActionPacket& alert, const RequestUrl& url) {
    CTextTable& texts = Context().miscTexts;
    alert.urlSchemeId = texts.GetId(url.scheme);
    alert.urlPathId = alert.record.url = texts.GetId(url.path);
    alert.urlPort = url.port;
    const UrlCategories categories = Categories();
    alert.urlCategories = {categories.category1, categories.category2};
    alert.urlHostId = alert.serverStationId;
    if (!Found().hostIsOwnName) alert.hostNameId = alert.record.hostName = texts.GetId(url.host);
    if (!url.absolute) return;

    // The connection goes to a proxy, and the exchange is filed under the server behind it.
    const StationId named = Context().servers.AddStation({.name = url.host, .category = SessionType::Http});
    if (named == kNoStation) return;
    alert.urlHostId = alert.realServerId = alert.record.server = named;
    alert.record.connectedServer = alert.serverStationId;
}

}  // namespace ql
