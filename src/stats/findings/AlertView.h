// The floating window "Alert Messages": the alerts that the user may see.
#pragma once

#include "stats/findings/FindingsWindow.h"

namespace ql {

class CKTAApp;

/// Made for the user who is logged on. Its pop-ups belong to `owner`, and close when it is destroyed.
class CAlertView final : public FindingsWindow {
public:
    CAlertView(CKTAApp& app, QWidget* owner);
    ~CAlertView() override;
};

}  // namespace ql
