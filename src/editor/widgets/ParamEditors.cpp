/*
 * Turns the parameter rows of a condition into inputs and back, with a ParamEditor subclass for
 * each form that has something to enter. SetParams has the subclass Show the rows and at once
 * Reads the inputs back; Params Reads again and, if the result is the same, returns the original
 * rows. Read must therefore depend only on the state of the inputs, and it may lose what they
 * cannot express. The Show methods use params[0] unchecked, which holds because SetParams never
 * passes them an empty list. The subclasses build their widgets as member initializers and place
 * them with one call of SetContent in the constructor.
 */
#include "editor/widgets/ParamEditors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "editor/Editing.h"
#include "editor/widgets/FieldPanel.h"
#include "editor/widgets/Inputs.h"
#include "engines/ContentCheckResult.h"
#include "engines/UrlCategories.h"
#include "rules/RatingList.h"

namespace ql {
namespace {

// The range has to come first: a new spin box goes from 0 to 99 and would turn a value of 512 into
// 99.
QSpinBox* NumberInput(int minimum, int maximum, int value) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// The member pointer says which column to take: string for words and patterns, message for bytes.
// The order of the rows is kept.
std::vector<std::string> TextsOf(const ParamRows& params, std::string RuleParamRow::*text) {
    std::vector<std::string> texts;
    for (const RuleParamRow& param : params) texts.push_back(param.*text);
    return texts;
}

// Every line becomes a row, and the two boxes are written to all of them alike. Show takes the
// boxes from the first row, so after an edit rows that differed in these flags have the same ones.
// Without a line there is no row.
class KeywordsEditor final : public ParamEditor {
public:
    KeywordsEditor() { SetContent(InColumn({m_words, InRow({m_matchCase, m_wholeWord, nullptr})})); }
    QString Label() const override { return "Wor&ds:"; }

private:
    void Show(const ParamRows& params) override {
        m_words->SetLines(TextsOf(params, &RuleParamRow::string));
        m_matchCase->setChecked(params[0].number1 != 0);
        // Only 1 ticks this box, while any number but zero ticks the one for case.
        m_wholeWord->setChecked(params[0].number2 == 1);
    }
    ParamRows Read() const override {
        ParamRows params;
        for (const std::string& line : m_words->Lines()) {
            params.push_back({ParamType::Text, m_matchCase->isChecked(), m_wholeWord->isChecked(), line});
        }
        return params;
    }

    LinesInput* m_words = new LinesInput("One word or phrase a line; any of them will do");
    QCheckBox* m_matchCase = new QCheckBox("Match case");
    QCheckBox* m_wholeWord = new QCheckBox("Whole words only");
};

class PatternsEditor final : public ParamEditor {
public:
    PatternsEditor() { SetContent(m_patterns); }
    QString Label() const override { return "&Patterns:"; }
    QString Hint() const override {
        return R"(A dot is any character, [a-z] a set, \:d a digit, $ a line end; * and + repeat. Case counts.)";
    }

private:
    void Show(const ParamRows& params) override { m_patterns->SetLines(TextsOf(params, &RuleParamRow::string)); }
    ParamRows Read() const override {
        ParamRows params;
        // Lines trims its texts, so blanks at either end of a pattern are gone once the user has
        // edited the list.
        for (const std::string& line : m_patterns->Lines()) params.push_back({.type = ParamType::Text, .string = line});
        return params;
    }

    LinesInput* m_patterns = new LinesInput("One pattern a line, such as cmd[0-9]+");
};

// The sender and the offset apply to the whole list. They are shown from the first row and
// written, packed into number1, to every row.
class BytesEditor final : public ParamEditor {
public:
    BytesEditor() {
        // Set looks for an entry with an equal value and does not test single bits, so both
        // directions together need an entry of their own.
        m_sender->Add("Sent by either side", BytesPlace::kClient | BytesPlace::kServer);
        m_sender->Add("Sent by the client", BytesPlace::kClient);
        m_sender->Add("Sent by the server", BytesPlace::kServer);
        // A spin box shows this text in place of prefix and number when it stands at its minimum,
        // which is why kAnywhere is the lower end of the range.
        m_offset->setSpecialValueText("anywhere");
        m_offset->setPrefix("at offset ");
        SetContent(InColumn({m_bytes, InRow({m_sender, m_offset, nullptr})}));
    }
    QString Label() const override { return "&Bytes:"; }

private:
    void Show(const ParamRows& params) override {
        const BytesPlace place = BytesPlace::Unpack(params[0].number1);
        m_bytes->SetLines(TextsOf(params, &RuleParamRow::message));
        m_sender->Set(place.directions);
        m_offset->setValue(place.offset ? static_cast<int>(*place.offset) : kAnywhere);
    }
    ParamRows Read() const override {
        BytesPlace place{m_sender->Get<uint32_t>()};
        // For "anywhere" the offset stays an empty optional. An offset of 0 is a real one and
        // means the very beginning.
        if (m_offset->value() != kAnywhere) place.offset = m_offset->value();
        ParamRows params;
        for (std::string line : m_bytes->Lines()) {
            // Blanks are only for the eye: "90 90 eb 1f" is stored as "9090EB1F". The loop
            // variable is a copy, so it can be changed here.
            std::erase_if(line, IsBlank);
            params.push_back({.type = ParamType::Bytes, .number1 = place.Pack(), .message = ToUpper(line)});
        }
        return params;
    }

    static constexpr int kAnywhere = -1;
    LinesInput* m_bytes = new LinesInput("In hexadecimal, one sequence a line, such as 90 90 EB 1F");
    ChoiceInput* m_sender = new ChoiceInput;
    QSpinBox* m_offset = NumberInput(kAnywhere, BytesPlace::kMaxOffset, kAnywhere);
};

// In the row, message is the client's text and string the server's, whoever begins; number1 tells
// who does. The two inputs follow the order of sending instead. With number1 at 0, message "USER"
// and string "220", the first input shows "220" and the second "USER". Show and Read must swap in
// the same way.
class RequestReplyEditor final : public ParamEditor {
public:
    RequestReplyEditor() {
        m_order->Add("The client sends the first, the server answers with the second", true);
        m_order->Add("The server sends the first, the client answers with the second", false);
        SetContent(InColumn({m_first, m_second, m_order}));
    }
    QString Label() const override { return "Te&xts:"; }

private:
    void Show(const ParamRows& params) override {
        const bool clientFirst = params[0].number1 != 0;
        m_order->Set(clientFirst);
        m_first->setText(DisplayText(clientFirst ? params[0].message : params[0].string));
        m_second->setText(DisplayText(clientFirst ? params[0].string : params[0].message));
    }
    ParamRows Read() const override {
        // Changing only the order leaves the texts in their inputs, so each one passes to the
        // other side.
        const bool clientFirst = m_order->Get<bool>();
        return {{.type = ParamType::RequestReply,
                 .number1 = clientFirst,
                 .string = (clientFirst ? m_second : m_first)->text().toStdString(),
                 .message = (clientFirst ? m_first : m_second)->text().toStdString()}};
    }

    QLineEdit* m_first = LineInput({}, "First text");
    QLineEdit* m_second = LineInput({}, "Second text");
    ChoiceInput* m_order = new ChoiceInput;
};

// number2 is the length, and number1 tells whether string holds a beginning to compare.
class LongRequestEditor final : public ParamEditor {
public:
    LongRequestEditor() {
        m_length->setSuffix(" bytes");
        SetContent(InRow({m_length, new QLabel("beginning with"), m_prefix}));
    }
    QString Label() const override { return "&Length:"; }

private:
    void Show(const ParamRows& params) override {
        m_length->setValue(static_cast<int>(params[0].number2));
        // With number1 at 0 the string does not count, so it is not shown even if the row has one.
        m_prefix->setText(params[0].number1 != 0 ? DisplayText(params[0].string) : QString());
    }
    ParamRows Read() const override {
        const std::string prefix = m_prefix->text().toStdString();
        // Clearing the text sets number1 to 0. Blanks are kept, as they can be part of the
        // beginning.
        return {{ParamType::LongRequest, !prefix.empty(), static_cast<uint32_t>(m_length->value()), prefix}};
    }

    QSpinBox* m_length = NumberInput(0, UINT16_MAX, 512);
    QLineEdit* m_prefix = LineInput({}, "anything");
};

// The member pointer names the column that holds the size, so the same editor serves rows that
// keep it in number1 and rows that keep it in number2.
class SizeEditor final : public ParamEditor {
public:
    SizeEditor(ParamType type, uint32_t RuleParamRow::*number) : m_type(type), m_number(number) {
        m_unit->Add("bytes", 1);
        m_unit->Add("KB", kKilobyte);
        m_unit->Add("MB", kMegabyte);
        // The largest amount depends on the unit, so that their product fits an int: 2147483647
        // for bytes, 2097151 for KB and 2047 for MB. Changing to a larger unit can therefore lower
        // the amount.
        connect(m_unit, &QComboBox::currentIndexChanged, this,
                [this] { m_amount->setMaximum(INT32_MAX / m_unit->Get<int>()); });
        // This follows the connect so that the limit for MB is applied. With the initial amount of
        // 10, an editor that is given no rows starts at 10 MB.
        m_unit->Set(kMegabyte);
        m_amount->setMinimumWidth(fontMetrics().horizontalAdvance("00000000000000"));
        SetContent(InRow({m_amount, m_unit, nullptr}));
    }
    QString Label() const override { return "Si&ze:"; }

private:
    void Show(const ParamRows& params) override {
        const uint32_t bytes = params[0].*m_number;
        // The largest unit that divides the size evenly is taken, so nothing is rounded: 3145728
        // is 3 MB, 10240 is 10 KB and 1536 stays 1536 bytes. Zero divides evenly too and shows as
        // 0 MB.
        const uint32_t unit = bytes % kMegabyte == 0 ? kMegabyte : bytes % kKilobyte == 0 ? kKilobyte : 1;
        // The unit goes first because it sets the limit of the amount. With MB still chosen,
        // 1500000 bytes would be cut to 2047.
        m_unit->Set(unit);
        m_amount->setValue(static_cast<int>(bytes / unit));
    }
    ParamRows Read() const override {
        RuleParamRow param{m_type};
        // The limit set with the unit keeps this product within 32 bits.
        param.*m_number = static_cast<uint32_t>(m_amount->value()) * m_unit->Get<uint32_t>();
        return {param};
    }

    static constexpr uint32_t kKilobyte = 1024;
    static constexpr uint32_t kMegabyte = kKilobyte * kKilobyte;
    const ParamType m_type;
    uint32_t RuleParamRow::*const m_number;
    QSpinBox* m_amount = NumberInput(0, INT32_MAX, 10);
    ChoiceInput* m_unit = new ChoiceInput;
};

class DurationEditor final : public ParamEditor {
public:
    DurationEditor() {
        for (QTimeEdit* edit : {m_shortest, m_longest}) edit->setDisplayFormat("HH:mm:ss");
        SetContent(InRow({new QLabel("under"), m_shortest, new QLabel("or over"), m_longest, nullptr}));
        // SetContent has just made the whole row the focus proxy, and the row begins with a label,
        // so this must come after it.
        setFocusProxy(m_shortest);
    }
    QString Label() const override { return "&Length:"; }
    QString Hint() const override { return "Hours, minutes and seconds. A time of zero is no limit."; }

private:
    // The time of day serves as a length counted from midnight: 00:01:30 is 90 seconds, which
    // PackDuration then turns into the stored number.
    static uint32_t Pack(const QTimeEdit& edit) {
        return PackDuration(std::chrono::seconds(QTime(0, 0).secsTo(edit.time())));
    }
    // A QTime ends at 23:59:59, so that is the longest length the input can show.
    static QTime Unpack(uint32_t number) {
        return QTime(0, 0).addSecs(static_cast<int>(UnpackDuration(number).count()));
    }

    void Show(const ParamRows& params) override {
        m_shortest->setTime(Unpack(params[0].number1));
        m_longest->setTime(Unpack(params[0].number2));
    }
    ParamRows Read() const override { return {{ParamType::Numbers, Pack(*m_shortest), Pack(*m_longest)}}; }

    QTimeEdit* m_shortest = new QTimeEdit;
    QTimeEdit* m_longest = new QTimeEdit;
};

// number1 holds the kinds of content and number2 the applet behaviours, which count only while the
// kind that watches behaviour is ticked.
class ActiveContentEditor final : public ParamEditor {
public:
    ActiveContentEditor() {
        for (const auto [bit, name] : ActiveContentNames()) m_kinds->Add(FromUtf8(name), bit);
        for (const auto [bit, name] : AppletBehaviourNames()) m_behaviours->Add(FromUtf8(name), bit);
        QWidget* details = InColumn({NoteLabel("An applet misbehaves when it tries to:"), m_behaviours});
        SetContent(InColumn({m_kinds, details}));
        // Nothing is ticked in a new editor, so the details start hidden until the watcher below
        // shows them.
        details->hide();
        WatchInputs(*m_kinds, this, [this, details] { details->setVisible(WatchesBehaviour()); });
    }
    QString Label() const override { return "Conten&t:"; }

private:
    bool WatchesBehaviour() const { return (m_kinds->Bits() & ContentFlag::kAppletBehaviour) != 0; }

    void Show(const ParamRows& params) override {
        m_kinds->SetBits(params[0].number1);
        m_behaviours->SetBits(params[0].number2);
    }
    ParamRows Read() const override {
        // Hidden behaviours are read as 0, but their boxes keep their ticks, so ticking the kind
        // again brings them back.
        return {{ParamType::ActiveContent, m_kinds->Bits(), WatchesBehaviour() ? m_behaviours->Bits() : 0}};
    }

    BitsInput* m_kinds = new BitsInput(3);
    BitsInput* m_behaviours = new BitsInput(3);
};

// One spin box for each rating category. m_levels runs parallel to AllRatingCategories, and Show
// and Read pair the two by index, so a box must be added for every category and in that order.
class RatingEditor final : public ParamEditor {
public:
    RatingEditor() {
        constexpr int kPairsInRow = 3;
        auto* content = new QWidget;
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins({});
        int place = 0;
        for (const RatingCategory& category : AllRatingCategories()) {
            // Code 0 begins a new system, whose heading takes a row to itself. place counts cells,
            // three to a row. The first heading is in row 0 and sets place to 3; after four
            // categories place is 7, so the next heading goes to row (7 + 2) / 3 = 3 and place
            // becomes 12.
            if (category.code == 0) {
                const int row = (place + kPairsInRow - 1) / kPairsInRow;
                grid->addWidget(NoteLabel(category.system == CRatingLevels::kRsaci ? "RSACi" : "SafeSurf"), row, 0);
                place = (row + 1) * kPairsInRow;
            }
            m_levels.push_back(NumberInput(kIgnored, category.highestLevel, kIgnored));
            m_levels.back()->setSpecialValueText("–");
            // A cell is two grid columns wide, the box and its name: place 5 means row 1, columns
            // 4 and 5.
            grid->addWidget(m_levels.back(), place / kPairsInRow, place % kPairsInRow * 2);
            grid->addWidget(new QLabel(FromUtf8(category.name)), place / kPairsInRow, place % kPairsInRow * 2 + 1);
            ++place;
        }
        grid->setColumnStretch(2 * kPairsInRow, 1);
        content->setFocusProxy(m_levels.front());
        SetContent(content);
    }
    QString Label() const override { return "&Levels:"; }
    QString Hint() const override { return "A page matches when its own label reaches one of these levels."; }

private:
    void Show(const ParamRows& params) override {
        // Text that cannot be parsed counts as an empty list, so every level shows as ignored.
        const CRatingLevels levels = ParseRatingList(params[0].message).value_or(CRatingLevels{});
        for (size_t i = 0; i < m_levels.size(); ++i) {
            const RatingCategory& category = AllRatingCategories()[i];
            const std::vector<RatingEntry>& entries = levels.systems[category.system];
            const auto entry = std::ranges::find(entries, category.code, &RatingEntry::category);
            m_levels[i]->setValue(entry == entries.end() ? kIgnored : entry->level);
        }
    }
    ParamRows Read() const override {
        CRatingLevels levels;
        for (size_t i = 0; i < m_levels.size(); ++i) {
            const RatingCategory& category = AllRatingCategories()[i];
            const int level = m_levels[i]->value();
            // An ignored category is left out of the list, whereas level 0 is written like other
            // levels.
            if (level != kIgnored)
                levels.systems[category.system].push_back({category.code, static_cast<uint8_t>(level)});
        }
        return {{.type = ParamType::Rating, .message = FormatRatingList(levels)}};
    }

    static constexpr int kIgnored = -1;
    std::vector<QSpinBox*> m_levels;
};

class CategoriesEditor final : public ParamEditor {
public:
    explicit CategoriesEditor(bool hasList) : m_hasList(hasList) {
        for (size_t position = 0; position < kUrlCategoryCount; ++position) {
            // The bit is the category's position, so position 5 has the mask 32. One 32-bit number
            // holds the choice, which leaves room for 32 categories.
            m_categories->Add(FromUtf8(UrlCategoryName(position)), 1U << position);
        }
        SetContent(m_categories);
    }
    QString Label() const override { return "Cate&gories:"; }
    QString Hint() const override {
        return m_hasList ? QString()
                         : "No category list is installed, so only the sites that you file under a category have one.";
    }

private:
    void Show(const ParamRows& params) override { m_categories->SetBits(params[0].number1); }
    ParamRows Read() const override { return {{ParamType::Categories, m_categories->Bits()}}; }

    const bool m_hasList;
    BitsInput* m_categories = new BitsInput(3);
};

class ProxyHostEditor final : public ParamEditor {
public:
    ProxyHostEditor() {
        for (const std::string_view scheme : ProxySchemeNames()) {
            // count() is taken before the entry is added, so the value is the entry's own
            // position, from 0. number1 therefore depends on the order of ProxySchemeNames.
            m_scheme->Add(std::string(scheme) + "://", m_scheme->count());
        }
        SetContent(InRow({m_scheme, m_ending}));
        // Moves the focus from the row to the text, and so has to follow SetContent.
        setFocusProxy(m_ending);
    }
    QString Label() const override { return "S&ite:"; }
    QString Hint() const override { return "Only requests that go through a proxy name their site in this way."; }

private:
    void Show(const ParamRows& params) override {
        m_scheme->Set(params[0].number1);
        m_ending->setText(DisplayText(params[0].string));
    }
    ParamRows Read() const override {
        return {{.type = ParamType::ProxyHost, .number1 = m_scheme->Get<uint32_t>(), .string = TrimmedText(*m_ending)}};
    }

    ChoiceInput* m_scheme = new ChoiceInput;
    QLineEdit* m_ending = LineInput({}, "example.com");
};

}  // namespace

void ParamEditor::SetParams(const ParamRows& params) {
    if (!params.empty()) Show(params);
    m_given = params;
    // Reading back after Show records what the inputs made of the rows, including numbers cut to a
    // range. With no rows given nothing is recorded, and Params then returns whatever the inputs
    // hold.
    m_shown = params.empty() ? std::nullopt : std::optional(Read());
}

ParamRows ParamEditor::Params() const {
    ParamRows params = Read();
    // For a pattern given as " a " the input shows "a", and as long as it reads "a" the row with
    // its blanks is returned. Undoing a change by hand also brings the original rows back. An
    // empty m_shown equals no rows.
    return params == m_shown ? m_given : params;
}

// To be called once, since a widget takes only one layout. The layout also gives the content its
// parent, and with it an owner.
void ParamEditor::SetContent(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(content);
    setFocusProxy(content);
}

// The editor is made without a parent, so the caller has to place it in one or delete it.
ParamEditor* MakeParamEditor(ParamForm form, const EditorContext& context) {
    switch (form) {
        case ParamForm::None:
        case ParamForm::Dummy:
            return nullptr;
        case ParamForm::Keywords:
            return new KeywordsEditor;
        case ParamForm::Patterns:
            return new PatternsEditor;
        case ParamForm::Bytes:
            return new BytesEditor;
        case ParamForm::RequestReply:
            return new RequestReplyEditor;
        case ParamForm::LongRequest:
            return new LongRequestEditor;
        case ParamForm::Size:
            return new SizeEditor(ParamType::Number, &RuleParamRow::number1);
        case ParamForm::TransferSize:
            return new SizeEditor(ParamType::Numbers, &RuleParamRow::number2);
        case ParamForm::Duration:
            return new DurationEditor;
        case ParamForm::ActiveContent:
            return new ActiveContentEditor;
        case ParamForm::Rating:
            return new RatingEditor;
        case ParamForm::Categories:
            return new CategoriesEditor(context.hasCategoryList);
        case ParamForm::ProxyHost:
            return new ProxyHostEditor;
    }
    // Reached only by a value outside the listed forms. Without a default label, compilers that
    // check switches can warn of a form that was forgotten.
    return nullptr;
}

}  // namespace ql
