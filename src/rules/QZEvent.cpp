#include "rules/QZEvent.h"

#include <tuple>

#include "actions/kinds/ActionBlock.h"
#include "driver/CaptureDriver.h"

namespace ql {
namespace {

bool CanBlock(BlockKind kind) {
    constexpr BlockKind kKinds[] = {BlockKind::SmtpSize,      BlockKind::HttpSize,        BlockKind::UrlCategory,
                                    BlockKind::ActiveContent, BlockKind::UrlRating,       BlockKind::ProxyText,
                                    BlockKind::Connection,    BlockKind::OtherConnection, BlockKind::BySession};
    return std::ranges::find(kKinds, kind) != std::end(kKinds);
}

// The driver's blocker kinds carry the numbers of the rules' block kinds that the driver does.
constexpr bool SameNumber(BlockKind rules, BlockerKind driver) {
    return static_cast<int>(rules) == static_cast<int>(driver);
}
static_assert(SameNumber(BlockKind::SmtpSize, BlockerKind::SmtpSize) &&
              SameNumber(BlockKind::HttpSize, BlockerKind::HttpSize) &&
              SameNumber(BlockKind::UrlCategory, BlockerKind::UrlCategory) &&
              SameNumber(BlockKind::ActiveContent, BlockerKind::ActiveContent) &&
              SameNumber(BlockKind::UrlRating, BlockerKind::UrlRating) &&
              SameNumber(BlockKind::ProxyText, BlockerKind::ProxyText) &&
              SameNumber(BlockKind::Connection, BlockerKind::Connection));

const ActionBlock* BlockOf(const EventParts& parts) {
    return parts.action ? parts.action->Get<ActionBlock>() : nullptr;
}

}  // namespace

CQZEvent::CQZEvent(EventRow row, EventParts parts)
    : m_row(std::move(row)),
      m_parts(std::move(parts)),
      m_serviceId(m_parts.rule ? m_parts.rule->service->id : kUnsavedId),
      m_blocking(BlockOf(m_parts) && CanBlock(m_parts.rule->blockKind)),
      m_passThrough(BlockOf(m_parts) && *BlockOf(m_parts)->passThrough) {
    Enable(!m_row.disabled);
}

bool CQZEvent::RanksBefore(const CQZEvent& other) const {
    return std::tie(m_row.priority, m_row.order, m_row.id) <
           std::tie(other.m_row.priority, other.m_row.order, other.m_row.id);
}

void CQZEvent::Enable(bool enable) {
    m_enabled = enable && !IsDeleted() && !m_parts.rule->deleted && !m_parts.action->Deleted();
}

BlockerKind CQZEvent::DriverBlockerKind() const {
    const BlockKind kind = m_parts.rule->blockKind;
    return kind == BlockKind::OtherConnection ? BlockerKind::Connection : static_cast<BlockerKind>(kind);
}

void CQZEvent::AddToDriver(CaptureDriver& driver, std::string_view defaultBlockMessage) const {
    if (IsDeleted()) return;
    // A category blocker goes by the URL alone: the server may be any proxy.
    const bool anyServer = m_blocking && m_parts.rule->blockKind == BlockKind::UrlCategory;
    driver.AddCaptureFilter({.id = EventFilterId(Id()),
                             .clientId = m_parts.client->Id(),
                             .serverId = anyServer ? kAnyServerObjectId : m_parts.server->Id(),
                             .serviceId = m_serviceId});
    if (HasDriverBlocker()) AddBlockerToDriver(driver, defaultBlockMessage);
}

void CQZEvent::AddBlockerToDriver(CaptureDriver& driver, std::string_view defaultBlockMessage) const {
    const CRule& rule = *m_parts.rule;
    const NetObjectId client = m_parts.client->Id();
    const NetObjectId server = m_parts.server->Id();
    const BlockerKind kind = DriverBlockerKind();
    const std::string text = rule.service->FormatBlockMsg(BlockOf(m_parts)->GetBlockingMessage(defaultBlockMessage));

    if (kind == BlockerKind::Connection) {
        driver.AddBlockFilter({Id(), client, server, m_serviceId, m_passThrough, text});
        return;
    }
    // Without its parameter a blocker would take a limit of 0, or any host, and block everything.
    if (rule.params.empty()) {
        TraceWrite("Error: the rule of event %d has no parameter and blocks nothing.\r\n", Id());
        return;
    }
    const CRuleParam& param = rule.params.front();
    switch (kind) {
        case BlockerKind::SmtpSize:
            driver.AddSMTPBlockFilter({Id(), client, server, param.number1, m_passThrough});
            break;
        case BlockerKind::HttpSize:
            driver.AddHTTPBlockFilter({Id(), client, server, m_serviceId, param.number1, m_passThrough});
            break;
        case BlockerKind::ProxyText:
            driver.AddTextBlockFilter({Id(), client, ProxyScheme{param.number1}, param.text, m_passThrough, text});
            break;
        default:
            driver.AddURLBlockFilter({Id(), client, m_serviceId, kind, param.number1, param.number2, m_passThrough,
                                      text, param.ratingLevels.value_or(CRatingLevels{})});
    }
}

}  // namespace ql
