// Labelled fields, each with a line beneath it for its hint or for what is wrong with it.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "rules/edit/PolicyEdits.h"

class QGridLayout;
class QLabel;

namespace ql {

class FieldPanel final : public QWidget {
    Q_OBJECT

public:
    explicit FieldPanel(QWidget* parent = nullptr);

    /// The key is that of the field's problems, and becomes its object name.
    template <class Widget>
    Widget* Add(const QString& key, const QString& label, Widget* field, const QString& hint = {}) {
        AddField(key, label, field, hint);
        return field;
    }
    void AddHeading(const QString& text);
    /// So that the fields of panels above one another line up.
    void SetLabelWidth(int width);

    void ShowField(const QString& key, bool visible);
    void Relabel(const QString& key, const QString& label, const QString& hint);

    /// Shows the problems that are this panel's, and takes them off the list.
    void Mark(FieldProblems& problems);

private:
    struct Row {
        QString key;
        QLabel* label;
        QWidget* field;
        QWidget* cell;
        QLabel* note;
        QString hint;
        bool touched = false;
    };

    void AddField(const QString& key, const QString& label, QWidget* field, const QString& hint);
    Row& RowOf(const QString& key);

    QGridLayout* const m_layout;
    std::vector<Row> m_rows;
};

/// Calls `changed` whenever the widget, or an input within it, gets another value.
void WatchInputs(QWidget& root, QObject* receiver, const std::function<void()>& changed);
/// Leaves every input within it readable and scrollable.
void LockInputs(QWidget& root);

}  // namespace ql
