// The window around one list, or around several in tabs. Its OK saves all that was done in it.
#pragma once

#include <QDialog>

#include "editor/forms/Forms.h"
#include "editor/lists/PolicyList.h"

namespace ql {

class PolicyDialog final : public QDialog {
public:
    PolicyDialog(QWidget* owner, const Editing& editing, const QString& title, const std::vector<PolicyListSpec>& lists,
                 SaveDraft save);

    /// Opens the form of a row of the first list as soon as the window shows.
    void OpenWhenShown(int32_t id);

private:
    void accept() override;
    /// Escape and the close box ask before they throw changes away; the Cancel button does not.
    void reject() override;

    const PolicyDraft& m_policy;
    const PolicyDraft m_loaded;
    const SaveDraft m_save;
    PolicyList* m_first = nullptr;
};

}  // namespace ql
