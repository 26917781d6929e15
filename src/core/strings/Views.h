// The string table's entries for the session trees, the active sessions and the content pane.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry SessionStartedOn{11473, "Session started on %.20s"};
inline constexpr StringEntry SessionWithDuration{11786, "Session started on %.20s,duration %d:%02d:%02d"};
inline constexpr StringEntry ActivityLogSuffix{11711, " - session activity log"};
inline constexpr StringEntry SessionStillOpen{11898, "Session is still open"};
inline constexpr StringEntry ExpandLargeBranch{
    12496, "You are attempting to expand a branch with %d entries.\nThis could take some time.\nContinue?"};
inline constexpr StringEntry DeleteEventsQuestion{11798, "Delete event(s) and log file(s)?"};
inline constexpr StringEntry FindEventInTree{11862, "Find Event in Tree"};
inline constexpr StringEntry FindTextInLog{11863, "Find Text in Event Log"};
inline constexpr StringEntry FindCompleted{11610, "Search completed"};

inline constexpr StringEntry BlockedSessionTitle{11512, "Blocked Session"};
inline constexpr StringEntry MatchedRuleTitle{11534, "Matched Rule:"};
inline constexpr StringEntry EventTime{11793, "Event time"};
inline constexpr StringEntry ViewerFailed{11535, "Error starting Viewer - unformatted view used"};
inline constexpr StringEntry MailViewerUnavailable{11536, "Mail Viewer unavailable"};
inline constexpr StringEntry NewsViewerUnavailable{11537, "News Viewer unavailable"};
inline constexpr StringEntry HtmlViewerUnavailable{11538, "HTML Viewer unavailable"};
inline constexpr StringEntry Ready{11859, "Ready"};
inline constexpr StringEntry ErrorRetrieving{11861, "Error retrieving '%s':\n%s"};
inline constexpr StringEntry BlockedTime{11475, "Date/Time"};
inline constexpr StringEntry BlockedPath{11478, "Path"};
inline constexpr StringEntry BlockedByRule{11479, "Blocking Rule"};
inline constexpr StringEntry BlockedByAction{11480, "Action Name"};

inline constexpr StringEntry SessionService{11685, "Service"};
inline constexpr StringEntry SessionClient{11686, "Client"};
inline constexpr StringEntry SessionServer{11687, "Server"};
inline constexpr StringEntry SessionStartTime{11688, "Start time"};
inline constexpr StringEntry NoSessionData{11702, "No data available for the session"};
inline constexpr StringEntry SessionAlreadyEnded{11703, "The session has already ended"};

inline constexpr StringEntry ErrorOpeningLog{11497, "Error opening log file:\r\n"};
inline constexpr StringEntry GoToSessionLog{11498, " Go to the session log\r\n"};
inline constexpr StringEntry ClientToServer{11499, "Client -> Server\r\n"};
inline constexpr StringEntry ServerToClient{11500, "Server -> Client\r\n"};
inline constexpr StringEntry GoToMessageLog{11501, " Go to the message log\r\n"};
inline constexpr StringEntry LogAddressBlock{11559,
                                             "Client IP = %d.%d.%d.%d\r\nServer IP = %d.%d.%d.%d\r\n"
                                             "Client physical address = %02X:%02X:%02X:%02X:%02X:%02X\r\n"
                                             "Server physical address = %02X:%02X:%02X:%02X:%02X:%02X\r\n"
                                             "Client port = %d\r\nServer port = %d %s\r\n\r\n"};
inline constexpr StringEntry SelectLanguage{32969, "Select language"};
inline constexpr StringEntry PrinterFailed{11612, "Failed to initialize printer"};
inline constexpr StringEntry LoadingLog{11606, "Loading file %s - %d %% done"};
inline constexpr StringEntry LinkedLogNotFound{11712, "Session log or message not found\r\n"};
inline constexpr StringEntry NoDetailedLog{11713, "   Detailed log was not requested for the event"};
inline constexpr StringEntry WrapLogText{11919, "&Wrap text"};
inline constexpr StringEntry CopyCutShort{12258, "Only first 64K bytes of your selection copied."};
inline constexpr StringEntry LogCorrupted{12295, "The log file is corrupted and can't be read\r\n"};

inline constexpr StringEntry CheckedLogBusy{12214, "Cannot open file %s\nat the moment.\nTry again later."};
inline constexpr StringEntry CheckedLogIntact{12215, "File %s\nsuccessfully passed the integrity test"};
inline constexpr StringEntry CheckedLogModified{12216, "File %s\nwas modified by other application or renamed"};
inline constexpr StringEntry CheckedLogMissing{12217, "File %s\ndoesn't exist"};
inline constexpr StringEntry CheckedLogUnsigned{12218, "File %s\nhas no digital signature"};
inline constexpr StringEntry CheckedLogCorrupted{12294, "The log file %s\nis corrupted and can't be read"};

}  // namespace ql::Str
