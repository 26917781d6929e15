/*
 * Builds the inputs for one action from the field declarations of an ActionType that the panel
 * owns. MakeInput picks a widget by the field's type, and the maker it calls fills that widget
 * from the field before connecting its change signal. From then on an edit goes straight into the
 * Field, so Values reads the action itself and there is no step that gathers the inputs. The
 * connections hold references to the fields, which must therefore stay where they are while edits
 * can arrive. Adapt is not run by the constructor or after an edit; that is left to the panel's
 * owner.
 */
#include "editor/widgets/KindPanel.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "actions/Placeholders.h"
#include "controls/PlainText.h"
#include "editor/widgets/FieldPanel.h"
#include "editor/widgets/Inputs.h"

namespace ql {
namespace {

using Insert = std::function<void(const QString&)>;

// Throws std::bad_variant_access when the field holds text or a list, so it is for the number,
// choice, bits and flag makers alone.
int64_t NumberIn(const Field& field) {
    return std::get<int64_t>(field.Value());
}

QToolButton* PlaceholderButton(QWidget* input, const Insert& insert) {
    auto* button = new QToolButton;
    button->setText("$");
    button->setToolTip("Insert a detail of the session, such as the client's name");
    // If a click took the focus from a line input, its insert function would see no focus and
    // append the text instead of putting it at the caret.
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // The menu is filled whenever it opens, and cleared first, or its entries would pile up with
    // every opening.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [=] {
        menu->clear();
        for (const Placeholder& placeholder : AllPlaceholders()) {
            const QString text = "$(" + FromUtf8(placeholder.name) + ')';
            menu->addAction(FromUtf8(placeholder.description) + '\t' + text, [=] {
                // The insertion comes before setFocus because the insert function of a line input
                // asks whether the input already had the focus.
                insert(text);
                input->setFocus();
            });
        }
    });
    return button;
}

QToolButton* BrowseButton(QLineEdit* edit, const FieldInfo& info) {
    auto* button = new QToolButton;
    button->setIcon(Icon("folder"));
    button->setToolTip("Browse");
    QObject::connect(button, &QToolButton::clicked, edit, [edit, &info] {
        QFileDialog dialog(edit, FromUtf8(info.label), edit->text());
        dialog.setFileMode(info.type == FieldType::Folder ? QFileDialog::Directory : QFileDialog::AnyFile);
        // setText emits textChanged, and that stores the chosen path in the field.
        if (dialog.exec() == QDialog::Accepted) edit->setText(dialog.selectedFiles().value(0));
    });
    return button;
}

QWidget* MakeLine(Field& field) {
    const FieldInfo& info = field.Info();
    QLineEdit* edit = LineInput(std::get<std::string>(field.Value()), FromUtf8(info.hint));
    if (info.type == FieldType::Password) edit->setEchoMode(QLineEdit::Password);
    // The text is already in at this point, so building the input does not write to the field.
    QObject::connect(edit, &QLineEdit::textChanged,
                     [&field](const QString& text) { field.SetValue(text.toStdString()); });

    QWidget* row = InRow({edit});
    if (info.type == FieldType::File || info.type == FieldType::Folder)
        row->layout()->addWidget(BrowseButton(edit, info));
    if (info.placeholders) {
        row->layout()->addWidget(PlaceholderButton(edit, [edit](const QString& text) {
            // With the focus, the text goes in at the caret and replaces a selection. Without it,
            // end(false) drops the selection and moves behind the last character.
            if (!edit->hasFocus()) edit->end(false);
            edit->insert(text);
        }));
    }
    return row;
}

QWidget* MakeLines(Field& field) {
    const FieldInfo& info = field.Info();
    const bool list = info.type == FieldType::List;
    const QString paragraph = list ? QString() : DisplayText(std::get<std::string>(field.Value()));
    // The height follows the text at the time of building: three line breaks give 4 rows, nine are
    // cut to 6, and a list, whose paragraph is empty, gets 2.
    auto* edit = new LinesInput(FromUtf8(info.hint), std::clamp(static_cast<int>(paragraph.count('\n')) + 1, 2, 6));
    list ? edit->SetLines(std::get<std::vector<std::string>>(field.Value())) : edit->setPlainText(paragraph);
    QObject::connect(edit, &QPlainTextEdit::textChanged, [&field, edit, list] {
        field.SetValue(list ? FieldValue(edit->Lines()) : FieldValue(edit->toPlainText().toStdString()));
    });
    if (!info.placeholders) return edit;

    // setPlainText leaves the caret at the start, so a placeholder picked before the user has
    // clicked into the text would land in front of it.
    edit->moveCursor(QTextCursor::End);
    QToolButton* button = PlaceholderButton(edit, [edit](const QString& text) { edit->insertPlainText(text); });
    QWidget* row = InRow({edit, button});
    row->layout()->setAlignment(button, Qt::AlignTop);
    return row;
}

QWidget* MakeChoice(Field& field) {
    auto* choice = new ChoiceInput;
    for (const auto [value, label] : field.Info().choices) choice->Add(label, value);
    // A stored value without a choice gets an entry of its own: 7 among the choices 0, 1 and 2 is
    // listed as "7". Otherwise the list would show a choice that the field does not hold.
    if (!choice->Set(NumberIn(field))) {
        choice->Add(std::to_string(NumberIn(field)), NumberIn(field));
        choice->Set(NumberIn(field));
    }
    WatchInputs(*choice, choice, [&field, choice] { field.SetValue(choice->Get<int64_t>()); });
    return InRow({choice, nullptr});
}

QWidget* MakeNumber(Field& field) {
    const FieldInfo& info = field.Info();
    auto* box = new QSpinBox;
    // The spin box holds an int, so a maximum of 4294967295 becomes 2147483647.
    box->setRange(static_cast<int>(info.minimum), static_cast<int>(std::min<int64_t>(info.maximum, INT32_MAX)));
    // A value outside the range is shown at its nearest end, but the field keeps it until the user
    // changes the number, as the signal is connected afterwards.
    box->setValue(static_cast<int>(NumberIn(field)));
    QObject::connect(box, &QSpinBox::valueChanged, [&field](int value) { field.SetValue(int64_t{value}); });
    QLabel* hint = NoteLabel(FromUtf8(info.hint));
    hint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return InRow({box, hint});
}

QWidget* MakeBits(Field& field) {
    auto* bits = new BitsInput(static_cast<int>(field.Info().choices.size()));
    for (const auto [value, label] : field.Info().choices) bits->Add(FromUtf8(label), static_cast<uint32_t>(value));
    bits->SetBits(static_cast<uint32_t>(NumberIn(field)));
    WatchInputs(*bits, bits, [&field, bits] { field.SetValue(int64_t{bits->Bits()}); });
    return bits;
}

// The box carries the label itself, which is why the constructor gives the panel an empty one. A
// stored 2 shows as ticked and stays 2 until the box is toggled; then it becomes 0 or 1.
QWidget* MakeFlag(Field& field) {
    auto* box = new QCheckBox(FromUtf8(field.Info().label));
    box->setChecked(NumberIn(field) != 0);
    QObject::connect(box, &QCheckBox::toggled, [&field](bool on) { field.SetValue(int64_t{on}); });
    return box;
}

QWidget* MakeInput(Field& field) {
    switch (field.Info().type) {
        case FieldType::Paragraph:
        case FieldType::List:
            return MakeLines(field);
        case FieldType::Number:
            return field.Info().choices.empty() ? MakeNumber(field) : MakeChoice(field);
        case FieldType::Bits:
            return MakeBits(field);
        case FieldType::Flag:
            return MakeFlag(field);
        // Whatever lands here must hold a std::string, since MakeLine takes the value out as one.
        default:
            return MakeLine(field);
    }
}

}  // namespace

KindPanel::KindPanel(ActionKind kind, const KindValues& values, const QString& remark)
    : m_kind(MakeActionType(kind, values)), m_fields(new FieldPanel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, fontMetrics().height() / 2);
    layout->addWidget(HeadingLabel(FromUtf8(m_kind->Info().label)));
    if (!remark.isEmpty()) layout->addWidget(NoteLabel(remark));
    layout->addWidget(m_fields);
    m_fields->SetLabelWidth(fontMetrics().horizontalAdvance("Message to the client:"));

    for (Field* field : m_kind->Fields()) {
        const FieldInfo& info = field->Info();
        // A field without a label gets no input and stays in the action with the value it was made
        // with.
        if (info.label.empty()) continue;
        m_fields->Add(KeyOf(*field), info.type == FieldType::Flag ? "" : FromUtf8(info.label) + ':', MakeInput(*field));
    }
}

// Add, ShowField and findChild must be given the same key for a field, so they take it from here.
QString KindPanel::KeyOf(const Field& field) const {
    return FromUtf8(FieldKey::Of(m_kind->Info(), field.Info()));
}

void KindPanel::Adapt() {
    for (const Field* field : m_kind->Fields()) {
        // Fields without a condition are left alone.
        if (field->Info().when.field) m_fields->ShowField(KeyOf(*field), field->Applies());
    }
}

void KindPanel::FocusField() {
    for (const Field* field : m_kind->Fields()) {
        if (field->Applies()) return findChild<QWidget*>(KeyOf(*field))->setFocus();
    }
}

}  // namespace ql
