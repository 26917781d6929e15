// The dialog that switches the detection of each kind of violation on or off, and leads to its alert.
#pragma once

#include <QDialog>
#include <array>

#include "core/Violations.h"

namespace ql {

class CButtonListBox;
class CKTAApp;
class FrameServices;

/// Run it with exec(). Whether the user may do so is the caller's question.
class CSecurityPage final : public QDialog {
    Q_OBJECT

public:
    CSecurityPage(CKTAApp& app, FrameServices& frame, QWidget* parent = nullptr);

    void accept() override;

private:
    void ShowMenu(int row, QPoint position);
    void EditAlert(int row);
    bool StoreChanges();

    CKTAApp& m_app;
    FrameServices& m_frame;
    CButtonListBox* const m_kinds;
    std::array<uint32_t, kViolationKindCount> m_shownAtFirst{};
};

}  // namespace ql
