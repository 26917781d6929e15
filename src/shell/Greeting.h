// The two windows that greet the user: the splash while the program starts, and the About box.
#pragma once

#include <memory>

class QSplashScreen;
class QWidget;

namespace ql {

class CRegProfile;

/// Nothing when the settings turn it off (Options, ShowSplash 0). It is gone once the frame is shown.
std::unique_ptr<QSplashScreen> ShowSplashScreen(const CRegProfile& settings);

void RunAboutBox(QWidget* parent);

}  // namespace ql
