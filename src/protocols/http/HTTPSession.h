// One request and its reply. The request is stored as it came; of the reply, the head and, for pages and applets, the
// content without the framing of its chunks.
#pragma once

#include "capture/session/tcp/TcpSession.h"
#include "driver/RequestUrl.h"
#include "engines/ContentCheckResult.h"
#include "engines/UrlCategories.h"
#include "protocols/http/HttpContext.h"

#include <memory>
#include <optional>
#include <string>

namespace ql {

class HTTPSession final : public CTcpSession {
public:
    /// So much is kept of content that is neither a page nor an applet: enough for an error's text or a file's magic.
    static constexpr size_t kContentSample = 1460;

    /// The context must outlive the session.
    HTTPSession(TcpConnection& connection, const HttpContext& web);

    /// Comes first. The credentials in what the client sent are masked already.
    void SetRequestHead(std::string_view head);
    void AddRequestBytes(std::string_view bytes);

    void SetReplyHead(std::string_view head, bool announcesPage);
    /// Makes room for the content of a told length, so that the stored bytes need not move while it comes.
    void ExpectContent(uint64_t length);
    /// The caller counts these bytes, together with their framing.
    void AddReplyContent(std::string_view content);
    /// What the server sends besides the reply: interim replies, a tunnel's data, or nonsense.
    void AddPlainReply(std::string_view bytes);

    /// For all bytes of the exchange, stored or not. Now and then it tests the size limits.
    void CountBytes(uint64_t length);

    /// The request's head, without the user part of its URL.
    std::string_view Request() const { return m_request; }

protected:
    const ConditionMap& GetConditionMap() const override;
    void FillRulePacket(CRulePacket& packet) override;
    void FillActionPacket(ActionPacket& alert) override;
    void OnClose() override;

private:
    // HTTPSession.cpp
    void StoreWithinMemory(Direction direction, std::string_view bytes, FragmentKind kind);
    bool IsGet() const { return m_method == HttpMethod::Get; }
    bool HasReply() const { return m_replyHeadLength > 0; }
    bool AsksForApplet() const;
    /// The head and the first megabytes of the content; good until the next call or store.
    std::string_view Reply();
    std::string_view PageContent() { return Reply().substr(m_replyHeadLength); }
    /// As it stands in the page.
    std::optional<std::string_view> FindTitle();
    /// The same, searched once for the page as it stands, however many events ask.
    const std::optional<std::string>& PageTitle();
    /// Of the request, which is set before anything asks.
    std::string_view RequestTarget();
    std::string Caption();
    void FillUrl(ActionPacket& alert, const RequestUrl& url);

    /// These three are worked out on first use. A request of another method than GET, PUT and POST has no URL.
    const std::optional<RequestUrl>& Url();
    UrlCategories Categories();
    const CRatingLevels& Ratings();
    bool TakeHostFromServer(RequestUrl& url);
    std::optional<ContentFlags> FindActiveContent(const ContentCheckResult& wanted);

    // HttpConditions.cpp
    bool IsShown() const { return m_isHtml || m_showBinaries; }
    bool IsShownGet(const RuleParams& params) const { return IsShown() && IsGet() && !params.empty(); }
    bool MatchSessionEnd(CRulePacket& packet, const RuleParams& params);
    bool MatchUrlHost(CRulePacket& packet, const RuleParams& params);
    bool MatchTitle(CRulePacket& packet, const RuleParams& params);
    size_t FirstWithTitle(CRulePacket& packet, RulesParams rules);
    bool MatchPageText(CRulePacket& packet, const RuleParams& params);
    size_t FirstWithPageText(CRulePacket& packet, RulesParams rules);
    bool MatchFileExtension(CRulePacket& packet, const RuleParams& params);
    size_t FirstWithFileExtension(CRulePacket& packet, RulesParams rules);
    bool MatchRating(CRulePacket& packet, const RuleParams& params);
    bool MatchUrlCategory(CRulePacket& packet, const RuleParams& params);
    bool MatchActiveContent(CRulePacket& packet, const RuleParams& params);
    bool MatchUploadSize(CRulePacket& packet, const RuleParams& params);
    bool MatchTransferSize(CRulePacket& packet, const RuleParams& params);
    size_t FirstWithTransferSize(CRulePacket& packet, RulesParams rules);

    // UrlLists.cpp
    void ListBlockedCategory(const RequestUrl& url);
    void ListActiveContent(const RequestUrl& url);
    void ListBlockedRating(const RequestUrl& url);
    ContentFlags CheckActiveContent(ContentFlags blocked);

    const HttpContext& m_web;
    const bool m_showBinaries;
    HttpMethod m_method = HttpMethod::Other;
    bool m_isHtml = false;
    bool m_isApplet = false;
    uint32_t m_replyHeadLength = 0;  ///< a head is never longer than its reader allows
    std::string m_request;

    FragmentNumber m_replyStart = 0;
    size_t m_contentRoom = 0;  ///< how much more of the content is stored

    uint64_t m_totalBytes = 0;
    uint64_t m_bytesSinceCheck = 0;

    /// What the checks work out. Most exchanges end before anybody asks, so it is made on first need.
    struct Findings {
        bool urlParsed = false;
        std::optional<RequestUrl> url;
        bool hostIsOwnName = true;  ///< the request names the server as the station table does, or not at all
        std::optional<UrlCategories> categories;
        std::optional<CRatingLevels> ratings;
        std::optional<ContentFlags> matchedContent;
        std::string joinedReply;
        std::optional<std::string_view> requestTarget;
        /// The page's title, while the data has as many fragments and bytes from the server as when it was found.
        struct Title {
            FragmentNumber end = 0;
            uint64_t serverBytes = 0;
            std::optional<std::string> text;
        };
        std::optional<Title> title;
    };
    Findings& Found();
    std::unique_ptr<Findings> m_found;
};

}  // namespace ql
