// The Preferences page: the program's yes-or-no options as one check list, with a description of the selected row.
#pragma once

#include "dialogs/options/OptionsPage.h"

class QLabel;

namespace ql {

class CheckRowsView;

class CYesNoPage final : public OptionsPage {
public:
    explicit CYesNoPage(CKTAApp& app);

    void Store(PageStore& store) override;

private:
    CKTAApp& m_app;
    CheckRowsView* const m_list;
    QLabel* const m_description;
    std::vector<bool> m_initial;
};

}  // namespace ql
