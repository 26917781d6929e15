#include "controls/AddressEdit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Options.h"

namespace ql {
namespace {

constexpr int kMaxOctet = 255;

struct Shape {
    int fields;
    int width;  ///< characters of a full field
    int base;
    QChar separator;
    const char* digits;
};

Shape ShapeOf(AddressEdit::Kind kind) {
    if (kind == AddressEdit::Kind::Ipv4) return {4, 3, 10, '.', "[0-9]{0,3}"};
    return {6, 2, 16, ':', "[0-9A-Fa-f]{0,2}"};
}

/// One part of the address. It moves on by itself, and refuses what cannot belong to it.
class PartField final : public QLineEdit {
public:
    PartField(const Shape& shape, QWidget* parent) : QLineEdit(parent), m_shape(shape) {
        setMaxLength(shape.width);
        setValidator(new QRegularExpressionValidator(QRegularExpression(shape.digits), this));
        setAlignment(Qt::AlignCenter);
        setFixedWidth(fontMetrics().horizontalAdvance(QString(shape.width + 2, 'W')));
    }

    QLineEdit* previous = nullptr;
    QLineEdit* next = nullptr;

private:
    bool IsIpv4() const { return m_shape.base == 10; }

    /// An octet above 255 keeps the focus, with its text selected.
    bool IsInRange() {
        if (!IsIpv4() || text().toInt() <= kMaxOctet) return true;
        ShowWarning(this, QText(Str::OctetRange));
        setFocus();
        selectAll();
        return false;
    }

    void keyPressEvent(QKeyEvent* event) override {
        const QString typed = event->text();
        const int key = event->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) return MoveAtEdge(event);
        if (typed.isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
            !typed.at(0).isPrint()) {
            return QLineEdit::keyPressEvent(event);
        }
        if (typed == m_shape.separator || typed == " ") {
            if (!text().isEmpty() && IsInRange())
                focusNextChild();
            else if (text().isEmpty())
                QApplication::beep();
            return;
        }
        bool digit = false;
        typed.toInt(&digit, m_shape.base);
        if (!digit || typed.size() != 1) return QApplication::beep();
        QLineEdit::keyPressEvent(event);
        if (text().size() == m_shape.width && IsInRange() && next) next->setFocus();
    }

    void MoveAtEdge(QKeyEvent* event) {
        const int before = cursorPosition();
        QLineEdit::keyPressEvent(event);
        if (cursorPosition() != before || hasSelectedText()) return;
        QLineEdit* neighbour = event->key() == Qt::Key_Left ? previous : next;
        if (!neighbour) return;
        neighbour->setFocus();
        neighbour->setCursorPosition(event->key() == Qt::Key_Left ? int(neighbour->text().size()) : 0);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (!IsIpv4() && text().size() == 1) setText("0" + text());
    }

    const Shape m_shape;
};

}  // namespace

AddressEdit::AddressEdit(Kind kind, QWidget* parent) : QWidget(parent) {
    const Shape shape = ShapeOf(kind);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    PartField* previous = nullptr;
    for (int i = 0; i < shape.fields; ++i) {
        if (i > 0) row->addWidget(PlainLabel(shape.separator));
        auto* field = new PartField(shape, this);
        field->previous = previous;
        if (previous) previous->next = field;
        previous = field;
        connect(field, &QLineEdit::textChanged, this, &AddressEdit::Changed);
        row->addWidget(field);
        m_fields.push_back(field);
    }
    row->addStretch();
    setFocusProxy(m_fields.front());
}

bool AddressEdit::IsComplete() const {
    const int base = m_fields.size() == 4 ? 10 : 16;
    return std::ranges::all_of(m_fields, [base](const QLineEdit* field) {
        bool number = false;
        const int value = field->text().toInt(&number, base);
        return number && value <= kMaxOctet;
    });
}

std::optional<Ipv4Address> AddressEdit::Ipv4() const {
    if (m_fields.size() != 4 || !IsComplete()) return std::nullopt;
    const auto octet = [this](int i) { return static_cast<uint8_t>(m_fields[i]->text().toInt(nullptr, 10)); };
    return Ipv4Address(octet(0), octet(1), octet(2), octet(3));
}

std::optional<MacAddress> AddressEdit::Mac() const {
    if (m_fields.size() != 6 || !IsComplete()) return std::nullopt;
    MacAddress mac;
    for (int i = 0; i < 6; ++i) mac.bytes[size_t(i)] = static_cast<uint8_t>(m_fields[i]->text().toInt(nullptr, 16));
    return mac;
}

void AddressEdit::SetTexts(const QStringList& texts) {
    for (int i = 0; i < m_fields.size(); ++i) m_fields[i]->setText(i < texts.size() ? texts[i] : QString());
}

QStringList AddressEdit::Texts() const {
    QStringList texts;
    for (const QLineEdit* field : m_fields) texts.push_back(field->text());
    return texts;
}

}  // namespace ql
