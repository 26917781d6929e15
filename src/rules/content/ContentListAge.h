// Raises an alert when the virus signatures or the URL category list have not been updated for too long.
#pragma once

#include <array>

#include "platform/Clock.h"

namespace ql {

class ActionSink;
class CActionList;
class COemsDll;
class CRegProfile;

class ContentListAge {
public:
    ContentListAge(CRegProfile& settings, const COemsDll& engines, const CActionList& actions, ActionSink& executer);

    /// Part of the periodic work, and cheap. A list is alerted on at most once in its period; nothing happens while a
    /// saved workspace is viewed.
    void CheckContentListAge(Seconds now);

private:
    struct ListState {
        Seconds date = 0;  ///< As last read; 0 for a list that is missing.
        Seconds lastAlert = 0;
    };

    CRegProfile& m_settings;
    const COemsDll& m_engines;
    const CActionList& m_actions;
    ActionSink& m_executer;
    std::array<ListState, 2> m_lists;
};

}  // namespace ql
