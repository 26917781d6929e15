// A list that follows a table of the engine, once a second.
#pragma once

#include <optional>

#include "controls/CommandSet.h"
#include "controls/ListView.h"
#include "controls/Pane.h"

namespace ql {

class CKTAApp;

/// A click on a column sorts texts from A to Z, and numbers and times from the highest down.
class LiveListBase : public ListView, public Pane {
    Q_OBJECT

public:
    /// Takes up what has changed, and repaints: names may have changed without their rows.
    void Refresh();
    /// Otherwise a list costs nothing while it is hidden.
    void FollowWhileHidden() { m_followsWhileHidden = true; }

    CommandSet& Commands() { return m_commands; }
    /// A null action is a separator.
    void SetMenu(QList<QAction*> actions) { m_menu = std::move(actions); }

    bool CanDo(EditCommand command) const override;
    void Do(EditCommand command) override;
    void OnCleared() override { Refresh(); }

protected:
    LiveListBase(CKTAApp& app, WindowKind window, std::unique_ptr<ListModelBase> model, QString guidance,
                 QWidget* parent);

    virtual void TakeChanges() = 0;
    void showEvent(QShowEvent* event) override;

    CKTAApp& m_app;

private:
    void OnTimer();
    void SortBy(int column);

    CommandSet& m_commands;
    QList<QAction*> m_menu;
    bool m_followsWhileHidden = false;
};

template <class Row>
class LiveList : public LiveListBase {
public:
    ListModel<Row>& Model() const { return static_cast<ListModel<Row>&>(*model()); }

    /// A copy of the selected row, which stays good while a dialog is open.
    std::optional<Row> Chosen() const {
        const int row = SelectedRow();
        return row < 0 ? std::nullopt : std::optional(Model().At(row));
    }

protected:
    LiveList(CKTAApp& app, WindowKind window, std::vector<Column<Row>> columns, typename ListModel<Row>::KeyOf keyOf,
             QString guidance, QWidget* parent)
        : LiveListBase(app, window, std::make_unique<ListModel<Row>>(std::move(columns), std::move(keyOf)),
                       std::move(guidance), parent) {}

    /// The icon of the first column.
    void SetIcons(std::function<QIcon(const Row&)> iconOf) {
        Model().SetStyle([iconOf](const Row& row, int column, int role) {
            return role == Qt::DecorationRole && column == 0 ? QVariant(iconOf(row)) : QVariant();
        });
    }
};

}  // namespace ql
