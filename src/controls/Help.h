// The program's help: short pages of our own, each found by its context number, shown in one window that loads nothing
// from outside. A window names its page with SetHelpContext; F1 and the Help command open it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace ql {

using HelpContext = uint32_t;

/// The contents, which lists every page.
inline constexpr HelpContext kHelpContents = 0;
/// For a window that has help of its own, or none.
inline constexpr HelpContext kNoHelp = UINT32_MAX;

/// The context of a dialog or a page by the number of its layout.
constexpr HelpContext DialogHelp(int layoutId) {
    return 0x20000 + static_cast<HelpContext>(layoutId);
}

namespace help {
inline constexpr HelpContext AlertList = DialogHelp(115);
inline constexpr HelpContext SecurityViolations = DialogHelp(117);
inline constexpr HelpContext UserPassword = DialogHelp(182);
inline constexpr HelpContext LogOn = DialogHelp(303);
inline constexpr HelpContext LogOff = DialogHelp(471);
inline constexpr HelpContext ClearData = DialogHelp(208);
inline constexpr HelpContext CompactData = DialogHelp(321);
inline constexpr HelpContext SwitchWorkspace = DialogHelp(232);
inline constexpr HelpContext DeleteLogFiles = DialogHelp(288);
inline constexpr HelpContext Options = DialogHelp(206);
inline constexpr HelpContext DetectionRules = DialogHelp(254);
inline constexpr HelpContext WorkstationUsers = DialogHelp(332);
inline constexpr HelpContext VirusList = DialogHelp(338);
}  // namespace help

/// What help F1 gives while the focus is within `widget`, unless a widget inside it names other help.
void SetHelpContext(QWidget* widget, HelpContext context);
/// Of the nearest widget from `widget` outwards that names one; kHelpContents when none does.
HelpContext HelpContextOf(const QWidget* widget);

/// The title of the page that the context opens; none for a context without a page.
std::optional<QString> HelpTitle(HelpContext context);

/// Opens the page of the context in the help window, or the contents for a context without a page. The window stays
/// usable beside `near`, also when that is a modal dialog. Nothing for kNoHelp.
void ShowHelp(HelpContext context, QWidget* near);

/// The window that ShowHelp opened last, while it exists.
QWidget* HelpWindow();

}  // namespace ql
