// The floating window "Detected security violations", where activities are also marked to be ignored.
#pragma once

#include "stats/findings/FindingsWindow.h"

namespace ql {

class CKTAApp;

class CSecViolView final : public FindingsWindow {
public:
    CSecViolView(CKTAApp& app, QWidget* owner);
};

}  // namespace ql
