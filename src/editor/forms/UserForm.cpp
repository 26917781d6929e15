// The form of an operator: name, password, and the events whose sessions that operator may see.
#include <QCheckBox>
#include <QLineEdit>

#include "controls/PlainText.h"
#include "core/Options.h"
#include "editor/forms/RowForm.h"
#include "editor/widgets/Inputs.h"

namespace ql {
namespace {

constexpr char kPasswordKey[] = "password";
constexpr char kRepeatKey[] = "repeat";

class UserForm final : public RowForm {
public:
    UserForm(QWidget* parent, const Editing& editing, const UserRow& user)
        : RowForm(parent, editing, "User", user.id), m_user(user) {
        for (QLineEdit* secret : {m_password, m_repeat}) secret->setEchoMode(QLineEdit::Password);
        for (const EventRow& event : Draft().events) {
            m_events->Add(DisplayLine(event.name), event.id, std::ranges::count(user.events, event.id) != 0);
        }
        m_fields->Add(FieldKey::kName, "&Name:", m_logonName);
        m_fields->Add("change", {}, m_change);
        m_fields->ShowField("change", !user.passwordHash.empty());
        m_change->setChecked(user.passwordHash.empty());
        m_fields->Add(kPasswordKey, "&Password:", m_password);
        m_fields->Add(kRepeatKey, "&Repeat it:", m_repeat);
        m_fields->Add("events", "&May see:", m_events,
                      editing.context.options.autoLogin
                          ? "The user sees only the sessions that the ticked rules have logged or blocked."
                          : "Log-on is switched off in the options, so for now everybody sees everything.");
    }

private:
    void Adapt() override {
        for (const char* key : {kPasswordKey, kRepeatKey}) m_fields->ShowField(key, m_change->isChecked());
    }

    void OnAccepted() override {
        if (m_change->isChecked()) m_user.SetPassword(m_password->text().toStdString());
    }

    EditOutcome Put(PolicyDraft& trial) const override {
        UserRow user = m_user;
        user.name = TrimmedText(*m_logonName);
        // The right to see a deleted event's sessions stays, as those sessions do.
        std::erase_if(user.events, [&](EventId id) { return trial.events.Find(id) != nullptr; });
        for (const int64_t id : m_events->Ticked()) user.events.push_back(static_cast<EventId>(id));

        EditOutcome outcome = PutUser(trial, std::move(user));
        if (m_change->isChecked() && m_password->text() != m_repeat->text()) {
            outcome.problems.push_back({kRepeatKey, "Type the same password again."});
        }
        return outcome;
    }

    UserRow m_user;
    QLineEdit* m_logonName = LineInput(m_user.name);
    QCheckBox* m_change = new QCheckBox("&Change the password");
    QLineEdit* m_password = LineInput({}, "None");
    QLineEdit* m_repeat = new QLineEdit;
    CheckList* m_events = new CheckList(9);
};

}  // namespace

EditedId EditUser(QWidget* parent, const Editing& editing, const UserRow& user) {
    return UserForm(parent, editing, user).Run();
}

}  // namespace ql
