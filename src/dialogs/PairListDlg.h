// The frame of the dialogs that make a rule of one selected row: a list of client and server pairs, the description of
// the chosen pair, and OK, which defines the rule and closes only when it is in force.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "app/quick/QuickRules.h"

class QLabel;
class QListWidget;
class QVBoxLayout;

namespace ql {

class PairListDlg : public QDialog {
public:
    /// `describe` gets the pair code. `define` answers why it failed, or nothing.
    using Description = std::function<QString(int code)>;
    using Define = std::function<std::optional<std::string>(SidePair pair)>;

    PairListDlg(const QString& title, const PairSides& sides, Description describe, QWidget* parent);

    void SetDefine(Define define) { m_define = std::move(define); }
    /// For what a dialog adds below the description.
    QVBoxLayout& Extras() const { return *m_extras; }
    /// What failing is called in the message.
    void SetFailureText(const QString& text) { m_failure = text; }

    void accept() override;

private:
    void ShowDescription(int row);

    const std::vector<SidePair> m_rows;
    const Description m_describe;
    QListWidget* const m_list;
    QLabel* const m_description;
    QVBoxLayout* const m_extras;
    Define m_define;
    QString m_failure = "The rule could not be defined.";
};

/// Shows 11762 and answers true in a workspace opened for viewing, where no dialog may change a rule.
bool RefuseWhileViewing(bool viewing, QWidget* parent);

}  // namespace ql
