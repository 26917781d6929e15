#include "rules/content/ContentListAge.h"

#include "actions/ActionList.h"
#include "actions/ActionPacket.h"
#include "core/Settings.h"
#include "core/strings/Content.h"
#include "engines/OemsDll.h"

namespace ql {
namespace {

constexpr Seconds kDay = 86400;

struct WatchedList {
    ContentList list;
    StringEntry name;
    Seconds period;
};

constexpr std::array<WatchedList, 2> kWatchedLists{
    {{ContentList::Viruses, Str::VirusListName, 30 * kDay}, {ContentList::Urls, Str::UrlListName, 7 * kDay}}};

}  // namespace

ContentListAge::ContentListAge(CRegProfile& settings, const COemsDll& engines, const CActionList& actions,
                               ActionSink& executer)
    : m_settings(settings), m_engines(engines), m_actions(actions), m_executer(executer) {
    for (size_t i = 0; i < m_lists.size(); ++i) {
        m_lists[i].lastAlert = static_cast<uint32_t>(
            settings.GetInt(Text(Str::LastSubscriptionAlertSection), Text(kWatchedLists[i].name), 0));
    }
}

void ContentListAge::CheckContentListAge(Seconds now) {
    const ActionPtr action = m_actions.GetContentAlertAction();
    if (!action || m_settings.IsReadOnly()) return;
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const WatchedList& watched = kWatchedLists[i];
        ListState& state = m_lists[i];
        if (now - state.date < watched.period || now - state.lastAlert < watched.period) continue;
        // It may have been updated since its date was read.
        state.date = m_engines.GetAPITime(watched.list).value_or(0);
        if (now - state.date < watched.period) continue;

        m_executer.AddAction(ActionPacket::ForOutdatedContent(action, Text(watched.name), state.date));
        state.lastAlert = now;
        m_settings.WriteInt(Text(Str::LastSubscriptionAlertSection), Text(watched.name), now);
    }
}

}  // namespace ql
