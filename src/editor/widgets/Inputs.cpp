/*
 * Small builders for labels, buttons and rows of widgets, and three inputs: lines of text, a list
 * to tick, and check boxes for the bits of a number. The inputs take and return plain values, so
 * forms need not deal with Qt's items or boxes. CheckList does its own ticking, for mouse and
 * keyboard alike, which lets one flag lock both.
 */
#include "editor/widgets/Inputs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/PlainText.h"

namespace ql {
namespace {

// A null pointer stands for a stretch. The first entry must be a real widget, because the box
// passes its focus on to it.
QWidget* InBox(QBoxLayout::Direction direction, std::initializer_list<QWidget*> widgets) {
    auto* box = new QWidget;
    auto* layout = new QBoxLayout(direction, box);
    layout->setContentsMargins({});
    for (QWidget* widget : widgets) widget ? layout->addWidget(widget) : layout->addStretch(1);
    box->setFocusProxy(*widgets.begin());
    return box;
}

}  // namespace

QString FromUtf8(std::string_view text) {
    // The length is passed along, as a string_view need not end in a zero.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TrimmedText(const QLineEdit& edit) {
    return edit.text().trimmed().toStdString();
}

QLineEdit* LineInput(std::string_view text, const QString& placeholder) {
    auto* edit = new QLineEdit(DisplayText(text));
    edit->setPlaceholderText(placeholder);
    // Shows the start of a text that is longer than the field.
    edit->setCursorPosition(0);
    return edit;
}

QLabel* HeadingLabel(const QString& text) {
    QLabel* label = PlainLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* NoteLabel(const QString& text) {
    QLabel* label = PlainLabel(text);
    label->setWordWrap(true);
    SetTone(*label, Tone::Muted);
    return label;
}

// Replaces only the text colour that labels draw with and keeps the rest of the palette.
void SetTone(QWidget& widget, Tone tone) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, ToneColor(tone));
    widget.setPalette(palette);
}

QPushButton* SideButton(const QString& text, const QString& icon) {
    auto* button = new QPushButton(icon.isEmpty() ? QIcon() : Icon(icon), text);
    // In a dialog a push button is auto-default unless told otherwise, and Enter would then press
    // it when it has the focus.
    button->setAutoDefault(false);
    return button;
}

QWidget* InRow(std::initializer_list<QWidget*> widgets) {
    return InBox(QBoxLayout::LeftToRight, widgets);
}

QWidget* InColumn(std::initializer_list<QWidget*> widgets) {
    return InBox(QBoxLayout::TopToBottom, widgets);
}

LinesInput::LinesInput(const QString& placeholder, int rows) {
    setPlaceholderText(placeholder);
    setTabChangesFocus(true);
    // For 3 rows with a spacing of 16, a frame of 1 and a margin of 4 this is 48 + 2 * (1 + 4 + 2)
    // = 62 pixels.
    setFixedHeight(rows * fontMetrics().lineSpacing() + 2 * (frameWidth() + qRound(document()->documentMargin()) + 2));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Blank lines are dropped and the others trimmed, so " a ", "" and "b" give "a" and "b".
std::vector<std::string> LinesInput::Lines() const {
    std::vector<std::string> lines;
    for (const QString& line : toPlainText().split('\n')) {
        if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
    }
    return lines;
}

void LinesInput::SetLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << DisplayText(line);
    setPlainText(texts.join('\n'));
}

CheckList::CheckList(int rows) : m_rows(rows) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemClicked, this, &CheckList::Toggle);
}

QListWidgetItem* CheckList::Add(const QString& text, int64_t value, bool ticked) {
    auto* item = new QListWidgetItem(text);
    // Leaves out ItemIsUserCheckable, since Qt would then tick the box itself and Toggle would
    // undo it on the same click.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::UserRole, static_cast<qlonglong>(value));
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint({0, fontMetrics().height() * 4 / 3});
    addItem(item);
    return item;
}

std::vector<int64_t> CheckList::Ticked() const {
    std::vector<int64_t> values;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->checkState() == Qt::Checked) values.push_back(ValueOf(*item(row)));
    }
    return values;
}

QSize CheckList::sizeHint() const {
    // Uses the same row height as Add, and the two must stay equal for m_rows rows to fit: a font
    // height of 15 gives 20 for each.
    return {QListWidget::sizeHint().width(), m_rows * (fontMetrics().height() * 4 / 3) + 2 * frameWidth()};
}

void CheckList::keyPressEvent(QKeyEvent* event) {
    // There may be no current item; Toggle accepts null.
    event->key() == Qt::Key_Space ? Toggle(currentItem()) : QListWidget::keyPressEvent(event);
}

void CheckList::Toggle(QListWidgetItem* item) {
    if (item && !m_locked) item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

BitsInput::BitsInput(int columns) : m_columns(columns) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins({});
    // The empty column after the last one takes the spare width, which keeps the boxes together on
    // the left.
    grid->setColumnStretch(columns, 1);
}

// Fills row by row: with 3 columns the fifth box has position 4 and goes to row 1, column 1.
void BitsInput::Add(const QString& text, uint32_t bit) {
    auto* box = new QCheckBox(text);
    const int position = static_cast<int>(m_boxes.size());
    static_cast<QGridLayout*>(layout())->addWidget(box, position / m_columns, position % m_columns);
    if (m_boxes.empty()) setFocusProxy(box);
    m_boxes.emplace_back(box, bit);
}

// Starts from the value last set, so bits without a box survive. If 9 was set and there are boxes
// for 1 and 2, clearing the first and ticking the second gives 10, with the 8 kept.
uint32_t BitsInput::Bits() const {
    uint32_t bits = m_set;
    for (const auto& [box, bit] : m_boxes) bits = box->isChecked() ? bits | bit : bits & ~bit;
    return bits;
}

void BitsInput::SetBits(uint32_t bits) {
    // Stored before the boxes change, because each change emits toggled and a listener may call
    // Bits() at once.
    m_set = bits;
    for (const auto& [box, bit] : m_boxes) box->setChecked((bits & bit) != 0);
}

}  // namespace ql
