// The string table's entries for the placeholders of actions.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry FoundActiveX{11949, "ActiveX"};
inline constexpr StringEntry FoundJavaScript{11950, "JavaScript"};
inline constexpr StringEntry FoundVbScript{11951, "VBScript"};
inline constexpr StringEntry FoundPlugIn{11952, "PlugIn"};
inline constexpr StringEntry AppletReadsFile{11953, "Applet attempting to read file from local machine disk"};
inline constexpr StringEntry AppletWritesFile{11954, "Applet attempting to write a file to local machine disk"};
inline constexpr StringEntry AppletListens{11955, "Applet attempting to listen on port"};
inline constexpr StringEntry AppletConnects{11956, "Applet attempting to connect to port"};
inline constexpr StringEntry AppletSends{11957, "Applet attempting to send data"};
inline constexpr StringEntry AppletReceives{11958, "Applet attempting to receive data"};
inline constexpr StringEntry AppletGetsLocalInfo{11959, "Applet attempting to get local info"};
inline constexpr StringEntry AppletGetsRemoteInfo{11960, "Applet attempting to get remote info"};
inline constexpr StringEntry AppletExecutes{11961, "Applet attempting to execute a file"};
inline constexpr StringEntry AppletLoadsLibrary{11962, "Applet attempting to load library"};
inline constexpr StringEntry AppletSetsSecurityManager{11963, "Applet attempting to set security manager"};
inline constexpr StringEntry AppletSetsProperties{11964, "Applet attempting to set properties of local machine disk"};
inline constexpr StringEntry AppletSetsClassLoader{11965, "Applet attempting to set class loader"};
inline constexpr StringEntry AppletExits{11966, "Applet attempting to exit browser"};
inline constexpr StringEntry SessionInProgress{12209, "(Session in progress...)"};
inline constexpr StringEntry FoundAppletReference{12245, "HTML contains reference to applet"};

}  // namespace ql::Str
