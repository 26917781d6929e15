// The string table's entries for the built-in events and network objects.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry AnyStation{11913, "Any Station"};

inline constexpr StringEntry UserInterventionEvent{11875, "User Intervention"};
inline constexpr StringEntry VirusEvent{11876, "Virus found in mail attachment"};
inline constexpr StringEntry ActiveMailEvent{11877, "Active HTML component in mail message"};
inline constexpr StringEntry DoomEvent{11878, "Doom over the network"};
inline constexpr StringEntry QuakeEvent{11879, "Quake over the network"};
inline constexpr StringEntry LongAttachmentEvent{11880, "Long attachment name"};

inline constexpr StringEntry UserInterventionDescription{
    11885, "Session was terminated and/or viewed\r\nby user via Active Sessions View"};
inline constexpr StringEntry VirusDescription{11886, "Virus found in the message attachment "};
inline constexpr StringEntry ActiveMailDescription{11887, "Active HTML content found in mail message"};
inline constexpr StringEntry DoomDescription{11888, "Abuse network game"};
inline constexpr StringEntry QuakeDescription{11889, "Abuse network game"};
inline constexpr StringEntry LongAttachmentDescription{11890,
                                                       "Unusually long attachment name found\nin mail or news message"};

}  // namespace ql::Str
