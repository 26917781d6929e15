// The small inputs and labels from which the editor's forms are put together.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "controls/Icons.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ql {

QString FromUtf8(std::string_view text);
std::string TrimmedText(const QLineEdit& edit);
QLineEdit* LineInput(std::string_view text, const QString& placeholder = {});

QLabel* HeadingLabel(const QString& text);
/// Quiet, wrapping, plain text.
QLabel* NoteLabel(const QString& text = {});
void SetTone(QWidget& widget, Tone tone);

/// One that Enter does not press.
QPushButton* SideButton(const QString& text, const QString& icon = {});

/// Side by side; the first has the focus. A null one is empty space that takes up the rest.
QWidget* InRow(std::initializer_list<QWidget*> widgets);
QWidget* InColumn(std::initializer_list<QWidget*> widgets);

/// A few lines of text, out of which Tab leads.
class LinesInput final : public QPlainTextEdit {
public:
    explicit LinesInput(const QString& placeholder = {}, int rows = 3);

    /// Trimmed, and without the empty ones.
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
};

/// A drop-down list whose entries stand for numbers or enumerators.
class ChoiceInput final : public QComboBox {
public:
    template <class Value>
    void Add(std::string_view text, Value value) {
        addItem(FromUtf8(text), static_cast<qlonglong>(value));
    }
    template <class Value>
    Value Get() const {
        return static_cast<Value>(currentData().toLongLong());
    }
    /// False, and the choice stays, when there is no such entry.
    template <class Value>
    bool Set(Value value) {
        const int index = findData(static_cast<qlonglong>(value));
        if (index >= 0) setCurrentIndex(index);
        return index >= 0;
    }
};

/// A click anywhere on a row ticks it.
class CheckList final : public QListWidget {
    Q_OBJECT

public:
    explicit CheckList(int rows);

    QListWidgetItem* Add(const QString& text, int64_t value, bool ticked);
    std::vector<int64_t> Ticked() const;
    void Lock() { m_locked = true; }

    static int64_t ValueOf(const QListWidgetItem& item) { return item.data(Qt::UserRole).toLongLong(); }

    QSize sizeHint() const override;

private:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void Toggle(QListWidgetItem* item);

    const int m_rows;
    bool m_locked = false;
};

/// Check boxes for the bits of a mask. A bit without a box stays as it was set.
class BitsInput final : public QWidget {
public:
    explicit BitsInput(int columns);

    void Add(const QString& text, uint32_t bit);
    uint32_t Bits() const;
    void SetBits(uint32_t bits);

private:
    const int m_columns;
    std::vector<std::pair<QCheckBox*, uint32_t>> m_boxes;
    uint32_t m_set = 0;
};

}  // namespace ql
