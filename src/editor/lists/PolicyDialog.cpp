/*
 * Puts one PolicyList, or several in tabs, above the OK and Cancel buttons, and settles what
 * closing does to the draft. The lists change the draft while the user works; m_policy refers to
 * it and m_loaded is a copy taken at opening. OK passes the draft to the save callback, and Escape
 * compares it with the copy before asking.
 */
#include "editor/lists/PolicyDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/MessageBoxes.h"
#include "editor/widgets/Inputs.h"

namespace ql {

PolicyDialog::PolicyDialog(QWidget* owner, const Editing& editing, const QString& title,
                           const std::vector<PolicyListSpec>& lists, SaveDraft save)
    : QDialog(owner), m_policy(editing.policy), m_loaded(editing.policy), m_save(std::move(save)) {
    const bool readOnly = editing.context.readOnly;
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // At least one list is needed, because the first also sets the focus and the window's width.
    m_first = new PolicyList(lists.front(), readOnly);
    if (lists.size() == 1) {
        m_first->layout()->setContentsMargins({});
        layout->addWidget(m_first);
    } else {
        auto* tabs = new QTabWidget;
        for (const PolicyListSpec& list : lists) {
            tabs->addTab(tabs->count() == 0 ? m_first : new PolicyList(list, readOnly), Icon(list.icon), list.title);
        }
        layout->addWidget(tabs);
    }

    auto* buttons =
        new QDialogButtonBox(readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Calls done() directly, which bypasses reject() and with it the question.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(Rejected); });
    auto* foot = new QHBoxLayout;
    foot->addWidget(NoteLabel(readOnly ? "This workspace is only being viewed, so nothing can be changed."
                                       : "Changes take effect when you click OK."),
                    1);
    foot->addWidget(buttons);
    layout->addLayout(foot);

    // Headings of 20 and 30 characters give 12 + 20 + 30 = 62 digit widths, cut down to what the
    // screen has free.
    int characters = 12;
    for (const PolicyListSpec::Heading& heading : lists.front().headings) characters += heading.width;
    const QSize wanted(characters * fontMetrics().horizontalAdvance('0'), 32 * fontMetrics().height());
    resize(wanted.boundedTo(screen()->availableSize()));
    m_first->setFocus();
}

void PolicyDialog::OpenWhenShown(int32_t id) {
    // A zero timer fires only once the event loop runs again, and not at all if the dialog is gone
    // by then.
    QTimer::singleShot(0, this, [this, id] { m_first->Open(id); });
}

void PolicyDialog::accept() {
    // When saving returns false the window stays open.
    if (m_save(this, m_policy)) QDialog::accept();
}

void PolicyDialog::reject() {
    if (m_policy.HasSameRows(m_loaded) || Confirm(this, "Throw your changes away?")) QDialog::reject();
}

}  // namespace ql
