#include "rules/RuleTexts.h"

#include "core/strings/Rules.h"
#include "rules/RulesDB.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

struct BuiltInTexts {
    StringEntry name;
    StringEntry description;
    std::optional<int32_t> specId = std::nullopt;  ///< of its action
};

// By event id.
constexpr BuiltInTexts kBuiltInTexts[] = {
    {Str::UserInterventionEvent, Str::UserInterventionDescription},
    {Str::VirusEvent, Str::VirusDescription, BuiltInActionSpec::kVirus},
    {Str::ActiveMailEvent, Str::ActiveMailDescription, BuiltInActionSpec::kActiveMail},
    {Str::DoomEvent, Str::DoomDescription},
    {Str::QuakeEvent, Str::QuakeDescription},
    {Str::LongAttachmentEvent, Str::LongAttachmentDescription, BuiltInActionSpec::kLongAttachmentName},
};

std::string NameOf(const ActionPtr& action) {
    return action ? action->Name() : "";
}

}  // namespace

RuleStrings RuleTexts::GetRuleStrings(EventId id) const {
    if (IsBuiltInEvent(id)) {
        const BuiltInTexts& texts = kBuiltInTexts[id];
        const ActionPtr action = texts.specId ? m_rules.FindActionBySpecId(*texts.specId) : nullptr;
        return {Text(texts.name), Text(texts.description), NameOf(action)};
    }
    const EventPtr event = m_rules.Events().FindById(id);
    return event ? RuleStrings{event->Name(), event->Description(), NameOf(event->GetAction())} : RuleStrings{};
}

std::optional<RuleDirectory::Event> RuleTexts::DescribeEvent(EventId id) const {
    const EventPtr event = m_rules.Events().FindById(id);
    if (!event) return std::nullopt;
    return Event{event->Name(), event->IsDeleted() ? 0 : static_cast<int32_t>(event->GetRule()->condition)};
}

std::optional<RuleDirectory::Service> RuleTexts::DescribeService(ServiceId id) const {
    const ServicePtr service = m_rules.Services().FindById(id);
    if (!service) return std::nullopt;
    return Service{service->name, static_cast<uint8_t>(service->protocol)};
}

EventType RuleTexts::GetEventType(EventId id) const {
    const EventPtr event = IsBuiltInEvent(id) ? nullptr : m_rules.Events().FindById(id);
    return event ? event->Type() : EventType::None;
}

bool RuleTexts::IsEventEnabled(EventId id) const {
    return IsBuiltInEvent(id) || m_rules.IsEventActive(id);
}

void RuleTexts::ToggleEventEnabled(EventId id) {
    if (!IsBuiltInEvent(id)) m_rules.EnableEvent(id, !m_rules.IsEventActive(id));
}

bool RuleTexts::DefineURLBlockerForSession(EventId event, StationId client, UrlCategories categories,
                                           const UrlRecord& url, bool ownHost) {
    CategorizedUrl target{.host = {}, .path = m_miscTexts.GetText(url.path), .addresses = {}, .categories = categories};
    if (ownHost) {
        target.host = m_miscTexts.GetText(url.host);
    } else if (const std::optional<StationInfo> server = m_servers.GetStation(url.host)) {
        target.host = server->name;
        if (!server->ip.IsZero()) target.addresses.push_back(server->ip);
    }
    const bool known = !target.host.empty() && target.host != kUnknownText && target.path != kUnknownText;
    return known && m_rules.DefineNewURLBlocker(event, client, target);
}

}  // namespace ql
