// Searches the document of a text browser from its selection on, a few thousand blocks a step, and selects what it
// finds.
#pragma once

#include <QTextEdit>

#include "views/FindBar.h"

namespace ql {

class BrowserSearch final : public Searchable {
public:
    explicit BrowserSearch(QTextEdit& view) : m_view(view) {}

    void RestartSearch() override { m_block = -1; }
    SearchStep SearchOn(const Keyword& keyword) override;

private:
    QTextEdit& m_view;
    int m_block = -1;  ///< where the next step goes on; -1 from the selection
};

}  // namespace ql
