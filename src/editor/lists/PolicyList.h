// One table of the draft as a list, with the commands that add, edit, delete and move its rows.
#pragma once

#include <QWidget>
#include <functional>

#include "controls/Icons.h"
#include "editor/Editing.h"

class QBoxLayout;

namespace ql {

class ListView;

struct PolicyLine {
    int32_t id = 0;
    std::vector<std::string> cells;
    std::optional<bool> enabled{};  ///< with it, the line has a check box
    QString icon{};
    Tone tone = Tone::Plain;
};

struct PolicyListSpec {
    struct Heading {
        QString title;
        int width;  ///< in characters
    };

    QString title;
    QString icon;
    QString introduction;
    QString whenEmpty;
    std::vector<Heading> headings;
    size_t iconColumn = 0;

    std::function<std::vector<PolicyLine>()> lines;
    /// With kUnsavedId it adds a row.
    std::function<EditedId(QWidget* parent, int32_t id)> edit;
    /// Returns why it is refused.
    std::function<std::string(int32_t id)> remove;
    std::function<void(int32_t id, bool enabled)> enable;
    /// A list that has this is shown in the rows' own order.
    std::function<void(int32_t id, int32_t other)> move;
};

class PolicyList final : public QWidget {
public:
    PolicyList(PolicyListSpec spec, bool readOnly);

    void Reload();
    /// Selects the row and opens its form.
    void Open(int32_t id);

private:
    class Model;
    struct Command {
        QAction* action;
        std::function<bool()> available;
    };

    void showEvent(QShowEvent* event) override;
    void AddCommands(QBoxLayout& bar);
    void AddCommand(QBoxLayout& bar, const QString& text, const QString& icon, const QList<QKeySequence>& keys,
                    std::function<bool()> available, std::function<void()> run);
    void UpdateCommands();
    /// Of the one selected row; -1 when there is none, or more than one.
    int OnlyRow() const;

    void Edit(int32_t id);
    void DeleteSelected();
    void MoveSelected(int step);

    const PolicyListSpec m_spec;
    const bool m_readOnly;
    Model* const m_model;
    ListView* const m_view;
    std::vector<Command> m_commands;
};

}  // namespace ql
