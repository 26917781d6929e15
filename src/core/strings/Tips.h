// The usage tips of the Usage Assistant.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry TipQuery{
    11933,
    "Want to impress your boss? Give him the information he wants! Choose \"Query\" and show him the Usage Over Time "
    "reports."};
inline constexpr StringEntry TipScheduleSwitch{
    11934,
    "Running out of disk space? Schedule switching workspace in advance. Select: Data => Switch Workspace, and choose "
    "to run your backup application as a batch file."};
inline constexpr StringEntry TipRightButton{
    11935, "Don't forget the right mouse button. Using it provides some real timesavers and uncovers more functions."};
inline constexpr StringEntry TipBlinking{
    11936, "Blinking toolbar button indicates new activity. Click the button to see the alerts."};
inline constexpr StringEntry TipSides{
    11937,
    "You can toggle between viewing logged events and blocked events in the tree window. Select View => Display Logged "
    "Events, or View => Display Blocked Events."};
inline constexpr StringEntry TipCornerButtons{
    11938,
    "Not a right-mouse clicking person? Select: View => Context Menu Buttons; little blue triangles appear. Clicking "
    "the triangles  opens a pop-up menu, with shortcuts to different tasks."};
inline constexpr StringEntry TipReportScheduler{
    11939,
    "Need regular management reports? Select Functions => Start Report Scheduler, to schedule generation of reports at "
    "specific time intervals."};
inline constexpr StringEntry TipJobSearch{
    11940,
    "Want to know who is looking for a new job? Select Functions => URL Access Monitoring & Control Rules, and define "
    "a "
    "rule with Rule Type Criteria as Block/Report URL by Category (job searching, on-line gambling etc.)."};
inline constexpr StringEntry TipRatings{
    11941,
    "Want to see how the sites rate themselves? Select Functions => URL Access Monitoring & Control Rules, and define "
    "a "
    "rule with Rule Type Criteria as URL rating violation. Remember to select the parameters."};
inline constexpr StringEntry TipApplets{
    11942,
    "Wonder what Java applets are doing in your client systems? Select: Functions => Malicious Applets & ActiveX "
    "Detection Rules, and then select the Java capabilities that you want to be aware of or block. Once detected you "
    "can block them."};
inline constexpr StringEntry TipDynamicAddresses{
    11943,
    "Using DHCP or BOOTP? Select Settings => Options => Network tab, define your local network addresses, and choose "
    "the \"Dynamic IP Environment\" option."};
inline constexpr StringEntry TipInternalNetwork{
    11944,
    "If you want to differentiate between the internal and external network, select Settings => Options => Network and "
    "define your local network addresses."};
inline constexpr StringEntry TipMailServer{11945,
                                           "Want to send Email messages from Quenderlane? Enter your SMTP mail server "
                                           "on the Email tab of Settings => Options, "
                                           "and set actions to send an Email to be notified."};
inline constexpr StringEntry TipNotified{
    11946,
    "Want to be notified wherever you are? Set actions to send an Email, fax, pager or SNMP trap. Select Settings => "
    "Definitions => Actions tab and edit the relevant action properties."};
inline constexpr StringEntry TipBackup{11947,
                                       "Want to save data regularly? Select Data => Switch Workspace, and choose to "
                                       "run your backup application as a shell "
                                       "script. It is given the folder of the old data as its first argument."};
inline constexpr StringEntry TipTwoWorkspaces{
    11948,
    "Switching workspaces at regular periods ensures two databases: one with the current data and one with old data up "
    "to the last switching. Select: Data => Open Workspace, to view the secondary workspace."};
inline constexpr StringEntry TipPassword{
    11974, "Why don't you set a password to stop an unauthorized person from using Quenderlane?"};
inline constexpr StringEntry TipBlockPage{
    11975,
    "Do you know that you can block a specific URL page? Do this by selecting Functions => Customize Categorized URL "
    "List."};
inline constexpr StringEntry TipNicknames{
    11976, "Do you find all those DNS addresses confusing? How about giving them nicknames?"};
inline constexpr StringEntry TipBlockedReport{
    11977, "Would you like to get a comprehensive display of blocked events? Create a Blocked Events Report."};
inline constexpr StringEntry TipNightReport{11978,
                                            "How about generating a report when you are sleeping? Schedule it for the "
                                            "middle of the night, for viewing when you "
                                            "come in the next morning"};
inline constexpr StringEntry TipRuleOrder{
    11979, "Some events are more critical than others. Set the rule for the event as the first one in the grid."};
inline constexpr StringEntry TipMailAction{
    11980,
    "Do you know that you can send Email messages to someone when a particular event is detected? Set an Email Action "
    "for that event."};
inline constexpr StringEntry TipDisableRule{
    11981,
    "Do you know how simple it is to stop tracing a certain event? Select the event in the tree, move the mouse "
    "pointer "
    "to the view window on the right, click the right mouse button and choose \"Disable Rule\"."};
inline constexpr StringEntry TipExternal{
    11982,
    "Do you want to exclude external clients or servers from being monitored? Go to Settings => Options => Preferences "
    "and clear inclusion of these options."};
inline constexpr StringEntry TipDiskSpace{
    11983,
    "Do you want to be warned when your available disk space  drops to a minimum? Determine the minimum available disk "
    "space percentage in the Settings => Options => Advanced parameters."};
inline constexpr StringEntry TipPause{11984,
                                      "Do you want to stop Quenderlane-3 for a while without exiting? Choose Pause, "
                                      "and then Resume when you are ready to "
                                      "continue."};
inline constexpr StringEntry TipUpdates{
    11985,
    "Keep the URL lists, the virus library and the intrusion rules up to date: run the update programs that you "
    "download through Functions => Subscription Update."};
inline constexpr StringEntry TipQuickGuide{
    11986,
    "Are you new to Quenderlane? Refer to the help topic \"Quick Guide to Using Quenderlane\",  for tips on how to "
    "proceed."};
inline constexpr StringEntry TipBrowser{
    11987,
    "Are you aware that you can view WWW sites on your browser? Define your browser as a helper application and click  "
    "\"Connect to Site\" in the viewer window."};
inline constexpr StringEntry TipStationAddress{
    11988,
    "Having trouble finding the address of a host station? Double click a host station in the Statistics window."};
inline constexpr StringEntry TipEffectiveTime{
    11989, "Would you like to trace an event at a specific time only? Set the effective time for that event"};
inline constexpr StringEntry TipCategories{
    11990,
    "The Categorized URLs list is associated with an extensive library of URLs, included as part of Quenderlane-3. "
    "Selecting one or more categories will cause all the URLs in the library to be selected for checking."};
inline constexpr StringEntry TipCategoryUpdates{
    11991,
    "The URLs associated with each category can be updated directly from the viewer or on a weekly basis using the "
    "subscription option. All directly entered URLs are saved after subscription updates."};

}  // namespace ql::Str
