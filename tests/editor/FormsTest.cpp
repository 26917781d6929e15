// Everything that the engine offers can be entered, is stored as the engine reads it, and reopens as it was.
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include "editor/support/EditorFixture.h"
#include "editor/widgets/Inputs.h"
#include "rules/edit/Conditions.h"
#include "rules/edit/PolicyEdits.h"
#include "rules/edit/Wording.h"

namespace ql::test {
namespace {

// Shared by the tests that fill in forms and reopen them. A test calls Add inside one Edit call,
// which saves the rows with OK, and then ExpectAllToReopen opens the list again and compares each
// form with the state kept in m_forms.
class Forms : public EditorFixture {
protected:
    /// Adds a row, and remembers how its form looked.
    void Add(QDialog& list, const QString& name, const Steps& steps) {
        // InForm clicks OK only after these steps have run, so the snapshot holds what was
        // entered, before anything was saved or read back.
        InForm(list, "Add", [&](QDialog& form) {
            Type(form, "name", name);
            steps(form);
            Screenshot(form, "form-" + name);
            m_forms.emplace_back(name, Snapshot(form));
        });
    }

    // Needs at least one earlier Add, because m_forms.front() names the screenshot. Row names must
    // differ and match the text in column 0, since ClickLine takes the first match.
    void ExpectAllToReopen(EditResult (CRulesDll::*show)(QWidget*), const QString& tab = {}) {
        const EditResult result = Edit(show, [&](QDialog& list) {
            if (!tab.isEmpty()) OpenTab(list, tab);
            for (const auto& row : m_forms) {
                ClickLine(list, row.first);
                InForm(list, "Edit", [&](QDialog& form) { EXPECT_EQ(Snapshot(form).join('|'), row.second.join('|')); });
            }
            Screenshot(list, "reopened-" + m_forms.front().first);
        });
        // Each form and then the list itself was closed with OK, so this also checks that
        // confirming an untouched form does not count as a change.
        EXPECT_EQ(result, EditResult::Unchanged);
    }

private:
    std::vector<std::pair<QString, QStringList>> m_forms;
};

// The index counts the visible inputs of that class inside the "params" field. For QLineEdit that
// includes the edit which a spin box holds within itself.
template <class Input>
void TypeInto(QDialog& form, int index, const QString& text) {
    Type(*InputsOf<Input>(form, "params").at(index), text);
}

// Fills the parameters in, and returns the rows that they must become.
ParamRows EnterParams(QDialog& form, ParamForm kind) {
    // Each case enters its values and states the expected rows side by side. None, Dummy and
    // TransferSize enter nothing, so their rows say what an untouched form must store.
    switch (kind) {
        case ParamForm::None:
            return {};
        case ParamForm::Dummy:
            return {{ParamType::Number}};
        case ParamForm::Keywords:
            Type(form, "params", "one\ntwo words");
            ClickButton(form, "Whole words only");
            // Each line of the input becomes a row of its own, and the ticked box shows as the 1
            // in both. The pattern row below has 0 in that place.
            return {{ParamType::Text, 0, 1, "one"}, {ParamType::Text, 0, 1, "two words"}};
        case ParamForm::Patterns:
            Type(form, "params", "cmd[0-9]+");
            return {{ParamType::Text, 0, 0, "cmd[0-9]+"}};
        case ParamForm::Bytes:
            Type(form, "params", "90EB");
            Choose(form, "params", "Sent by the server");
            TypeInto<QSpinBox>(form, 0, "3");
            return {{ParamType::Bytes, 0x302, 0, "", "90EB"}};
        case ParamForm::RequestReply:
            TypeInto<QLineEdit>(form, 0, "VRFY");
            TypeInto<QLineEdit>(form, 1, "250");
            // The row holds the two texts in the opposite order to the form: the first input,
            // VRFY, comes last.
            return {{ParamType::RequestReply, 1, 0, "250", "VRFY"}};
        case ParamForm::LongRequest:
            TypeInto<QLineEdit>(form, 1, "HELO");
            // 512 is not typed here, so it has to come from the form's preset.
            return {{ParamType::LongRequest, 1, 512, "HELO"}};
        case ParamForm::Size:
            Choose(form, "params", "KB");
            TypeInto<QSpinBox>(form, 0, "3");
            // The size is stored in bytes whatever unit was chosen: 3 KB is 3 * 1024 = 3072.
            return {{ParamType::Number, 3072}};
        case ParamForm::TransferSize:
            return {{ParamType::Numbers, 0, 10 << 20}};
        case ParamForm::Duration:
            InputsOf<QTimeEdit>(form, "params").at(0)->setTime({0, 0, 30});
            InputsOf<QTimeEdit>(form, "params").at(1)->setTime({2, 5, 0});
            // Times are packed with one byte each for hour, minute and second, not counted in
            // seconds. 2:05:00 becomes 0x02, 0x05, 0x00, which is 0x020500, while 0:00:30 is
            // simply 30.
            return {{ParamType::Numbers, 30, 0x020500}};
        case ParamForm::ActiveContent:
            for (const char* box : {"Plug-ins", "Applets that misbehave", "Send data"}) ClickButton(form, box);
            // The three boxes make a single row, with two bits set in the first number and one in
            // the second.
            return {{ParamType::ActiveContent, 0x208, 0x400}};
        case ParamForm::Rating:
            TypeInto<QSpinBox>(form, 2, "3");
            TypeInto<QSpinBox>(form, 14, "5");
            // The text has one block for each of the two boxes that were set, with the typed 3 and
            // 5 in them. Boxes left alone add nothing.
            return {{ParamType::Rating, 0, 0, "", "0\nv\n3\n\n1\nSS~~00A\n5\n\n"}};
        case ParamForm::Categories: {
            for (const char* box : {"Company Specific", "Online Gambling"}) ClickButton(form, box);
            // The note may appear some time after the form opens, so its text is polled. A missing
            // label fails the check instead of being dereferenced.
            const auto* note = form.findChild<QLabel*>("params.note");
            EXPECT_TRUE(note && WaitFor([&] {
                            return note->isVisible() && note->text().contains("No category list is installed");
                        }))
                << "without a list only the sites that the user files have categories";
            // One bit stands for each ticked box, here bits 0 and 17, which gives 0x20001.
            return {{ParamType::Categories, 1U | 1U << 17}};
        }
        case ParamForm::ProxyHost:
            Choose(form, "params", "ftp");
            Type(form, "params", "example.com");
            return {{ParamType::ProxyHost, 1, 0, "example.com"}};
    }
    // Every case above returns, so this is reached only by a value without a case, for which no
    // rows are expected.
    return {};
}

// Adds one rule for each condition through the form, then compares the stored condition and
// parameter rows with those that EnterParams promised.
TEST_F(Forms, EveryCondition) {
    const PolicyDraft first = Stored();
    std::map<std::string, std::pair<Condition, ParamRows>> expected;
    Edit(&CRulesDll::RulesShowRules, [&](QDialog& list) {
        for (const RuleKindRow& kind : first.kinds) {
            const std::string name = Format("condition %d", kind.condition);
            // The same condition can be listed for several parsers. It is entered for the first
            // one only, which is why the count below can be compared with AllConditions().
            if (expected.contains(name)) continue;
            // The result is dereferenced unchecked, so each parser row in the kinds must have a
            // service that uses it.
            const ServiceRow& service = *std::ranges::find(first.services, kind.parserRowId, &ServiceRow::parserRowId);
            const ConditionInfo& info = DescribeCondition(kind.condition, first.ParserOf(service.id));
            Add(list, FromUtf8(name), [&](QDialog& form) {
                // Choose matches the beginning of an entry, so the added space keeps a name such
                // as "HTTP" from matching a longer name that starts the same way.
                Choose(form, "service", FromUtf8(service.name + " "));
                Choose(form, "condition", FromUtf8(info.name));
                Choose(form, "action", "Simple Log Action");
                // This runs while the form is open, so the expected rows are recorded in the same
                // step that enters them.
                expected[name] = {kind.condition, EnterParams(form, info.form)};
            });
        }
    });

    const PolicyDraft stored = Stored();
    ASSERT_EQ(stored.events.rows.size(), first.events.rows.size() + AllConditions().size());
    for (const EventRow& event : stored.events) {
        const RuleRow& rule = *stored.rules.Find(event.ruleId);
        // Rules that were there from the start have no entry in the expected map, and at() would
        // throw for them.
        if (first.events.Find(event.id)) continue;
        EXPECT_TRUE(expected.at(event.name) == std::pair(rule.condition, rule.params)) << event.name;
    }
    ExpectAllToReopen(&CRulesDll::RulesShowRules);
}

TEST_F(Forms, EveryNetworkObjectType) {
    const auto value = [](const char* text) { return [text](QDialog& form) { Type(form, "value", text); }; };
    const Steps nothing = [](QDialog&) {};
    // Each entry holds the type, the steps that fill in its form, and the text that Describe must
    // give. The order matters: the group picks object 3 and the negation picks object 6, so those
    // must have been added before them.
    const std::tuple<NetObjectType, Steps, std::string> cases[] = {
        {NetObjectType::Any, nothing, "Any station"},
        {NetObjectType::Address, value("10.0.0.1"), "10.0.0.1"},
        {NetObjectType::Mac, value("02:00:0A:00:00:01"), "02:00:0A:00:00:01"},
        {NetObjectType::Subnet, value("10.1.0.0/16"), "10.1.0.0/16"},
        {NetObjectType::Range, value("10.0.0.5-10.0.0.9"), "10.0.0.5-10.0.0.9"},
        {NetObjectType::Domain, value("example.com"), "example.com"},
        {NetObjectType::Group,
         [](QDialog& form) {
             // A group mixes typed addresses, one on each line, with objects picked from the list.
             // The expected text names both sorts.
             Type(form, "addresses", "10.0.0.2\n02:00:0A:00:00:03");
             ClickLine(form, "object 3");
         },
         "10.0.0.2, 02:00:0A:00:00:03 and object 3"},
        {NetObjectType::Inside, nothing, "Inside stations"},
        {NetObjectType::Outside, nothing, "Outside stations"},
        {NetObjectType::Negation, [](QDialog& form) { Choose(form, "excluded", "object 6"); },
         "Everyone except object 6"},
        {NetObjectType::User,
         [](QDialog& form) {
             Type(form, "user", "guest.*");
             Type(form, "userDomain", "sales");
             // The kind of logon is missing from the expected description, so only the comparison
             // after reopening checks it.
             Choose(form, "logon", "Remote access");
         },
         "User sales\\guest.*"},
    };
    Edit(&CRulesDll::RulesShowDefinitions, [&](QDialog& list) {
        for (const auto& entry : cases) {
            Add(list, FromUtf8(Format("object %d", std::get<0>(entry))), [&](QDialog& form) {
                Choose(form, "type", FromUtf8(NetObjectTypeName(std::get<0>(entry))));
                std::get<1>(entry)(form);
            });
        }
    });

    const PolicyDraft stored = Stored();
    // The starting workspace must hold no network objects, and new ones must be stored in the
    // order of adding, because the loop below pairs rows and cases by index.
    ASSERT_EQ(stored.netObjects.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Describe(stored, stored.netObjects.rows[i]), std::get<2>(cases[i]));
    }
    ExpectAllToReopen(&CRulesDll::RulesShowDefinitions);
}

// Works without a table of expected values: it changes whatever inputs a kind shows and relies on
// the snapshots to notice a value that was lost or moved.
TEST_F(Forms, EveryActionKind) {
    Edit(&CRulesDll::RulesShowDefinitions, [&](QDialog& list) {
        OpenTab(list, "Actions");
        for (const KindInfo& kind : AllActionKinds()) {
            Add(list, FromUtf8(Format("kind %x", kind.kind)), [&](QDialog& form) {
                ClickLine(form, FromUtf8(kind.label));
                // Numbers the texts so that no two fields get the same one. Otherwise two swapped
                // fields would look right after reopening.
                int count = 0;
                // Each loop looks its inputs up anew, so fields that an earlier choice or tick
                // brings into view are filled in as well.
                for (auto* input : InputsOf<QComboBox>(form)) QTest::keyClick(input, Qt::Key_End);
                for (auto* input : InputsOf<QCheckBox>(form)) QTest::keyClick(input, Qt::Key_Space);
                for (auto* input : InputsOf<QSpinBox>(form)) QTest::keyClick(input, Qt::Key_Up);
                for (auto* input : InputsOf<QPlainTextEdit>(form))
                    Type(*input, QString("a%1@b.org\nc@d.org").arg(++count));
                for (auto* input : InputsOf<QLineEdit>(form)) {
                    // Leaves out the edit inside a spin box, which already got its value by key,
                    // and the name, by which ExpectAllToReopen finds the row.
                    const bool isText = !qobject_cast<QSpinBox*>(input->parent()) && input->objectName() != "name";
                    if (isText) Type(*input, QString("text %1").arg(++count));
                }
            });
        }
    });
    ExpectAllToReopen(&CRulesDll::RulesShowDefinitions, "Actions");
}

TEST_F(Forms, EnterEditsTheRowThatAFreshlyOpenedListMarks) {
    Edit(
        &CRulesDll::RulesShowRules,
        [&](QDialog& list) {
            Present(list);
            auto* view = qobject_cast<QAbstractItemView*>(list.focusWidget());
            ASSERT_NE(view, nullptr);
            // The current row may be set only after the list is shown. A failed ASSERT leaves just
            // this lambda, so Cancel is still clicked and the dialog closes.
            ASSERT_TRUE(WaitFor([&] { return view->currentIndex().isValid(); }, 2s));
            const QString marked = view->currentIndex().siblingAtColumn(0).data().toString();
            // Expected before the key is pressed, because the form opens while the key is being
            // handled.
            ExpectForm([&](QDialog& form) { EXPECT_EQ(InputsOf<QLineEdit>(form, "name").at(0)->text(), marked); },
                       "Cancel");
            QTest::keyClick(view, Qt::Key_Return);
        },
        "Cancel");
    // The name is compared only inside the form, so this makes sure that Enter really opened it.
    EXPECT_TRUE(dialogs.AllAnswered());
}

TEST_F(Forms, EachListKeepsToItsOwnRulesAndConditions) {
    Edit(&CRulesDll::RulesShowUrlActivities, [&](QDialog& list) {
        EXPECT_TRUE(Cells(list, 0).isEmpty());
        InForm(list, "Add", [](QDialog& rule) {
            EXPECT_EQ(InputsOf<QComboBox>(rule, "service").at(0)->count(), 1);
            EXPECT_EQ(InputsOf<QComboBox>(rule, "condition").at(0)->count(), 3);
            ClickButton(rule, "Sports");
            Present(rule);
            // Alt+S must lead to the service box, which shows that the label's shortcut is tied to
            // its field.
            QTest::keyClick(&rule, Qt::Key_S, Qt::AltModifier);
            EXPECT_EQ(rule.focusWidget(), InputsOf<QComboBox>(rule, "service").at(0));
            Choose(rule, "action", "Simple Log Action");
        });
    });
    // A new rule is stored before the existing ones, so front() is the one just added.
    EXPECT_EQ(Stored().events.rows.front().type, EventType::Url);
    // Seven is the number of rules that the workspace starts with, so the new URL rule must not
    // appear in this list.
    Edit(&CRulesDll::RulesShowRules, [](QDialog& list) { EXPECT_EQ(Cells(list, 0).size(), 7); });
}

TEST_F(Forms, AServiceAndANamedConditionCanBeMadeAndUsed) {
    Edit(&CRulesDll::RulesShowDefinitions, [&](QDialog& list) {
        OpenTab(list, "Rule Conditions");
        InForm(list, "Add", [&](QDialog& condition) {
            InForm(condition, "New", [](QDialog& service) {
                Type(service, "name", "Intranet");
                // The range takes in 8080, which HTTP already has, so the form must name the clash
                // and refuse OK. The second entry stops at 8079 and adds 81, which avoids it.
                Type(service, "ports", "8070-8090");
                EXPECT_EQ(NoteOf(service, "ports"), "Port 8080 already belongs to \"HTTP\".");
                EXPECT_FALSE(CanClickOk(service));
                Screenshot(service, "service");
                Type(service, "ports", "8070-8079, 81");
                Choose(service, "parser", "HTTP");
            });
            Choose(condition, "condition", "Page title");
            Type(condition, "params", "Payroll");
            Type(condition, "name", "Payroll pages");
            Screenshot(condition, "condition");
        });
    });
    // New conditions are stored at the end, unlike new rules, which come first.
    const RuleId named = Stored().rules.rows.back().id;
    Edit(&CRulesDll::RulesShowRules, [&](QDialog& list) {
        InForm(list, "Add", [&](QDialog& rule) {
            // Picks the named condition through its menu action. The last check of the test
            // compares ids, so the rule must refer to that condition and not to a copy.
            FindAction(rule, "Payroll pages")->trigger();
            InNewForm(rule, "action", "Block the session", [](QDialog&) {});
            EXPECT_TRUE(NoteOf(rule, "action").contains("not blocked"));
            // 300 is more than the 255 that a part of an IPv4 address can hold, so the field must
            // show a note and OK must be disabled.
            Type(rule, "client", "10.0.0.300");
            EXPECT_FALSE(NoteOf(rule, "client").isEmpty());
            EXPECT_FALSE(CanClickOk(rule));
            Screenshot(rule, "rule-wrong");
            // The form has to be valid again before the steps end, because InForm clicks OK next.
            // An empty client is accepted.
            Choose(rule, "action", "Simple Log Action");
            Type(rule, "client", "");
        });
    });
    EXPECT_EQ(Stored().events.rows.front().ruleId, named);
}

TEST_F(Forms, TheListMovesDisablesAndDeletesAndAsksBeforeEscapeLosesIt) {
    Edit(&CRulesDll::RulesShowRules, [&](QDialog& list) {
        ClickLine(list, "Log all Telnet");
        ClickButton(list, "Move Up");
        ClickButton(list, "Move Up");
        // Space switches the selected rule off, and the move must have kept it selected for this
        // to hit the Telnet rule.
        QTest::keyClick(InputsOf<QAbstractItemView>(list).at(0), Qt::Key_Space);
        ClickLine(list, "Log all HTTP");
        ClickButton(list, "Delete");
        // With No as the answer, Escape must leave the list open. The OK that Edit clicks
        // afterwards then saves the changes checked below.
        dialogs.ExpectBox("Throw your changes away", QMessageBox::No);
        QTest::keyClick(&list, Qt::Key_Escape);
    });
    const std::vector<EventRow> events = Stored().events.rows;
    // One of the seven starting rules was deleted.
    ASSERT_EQ(events.size(), 6U);
    EXPECT_EQ(events[0].name, "Log all Telnet");
    EXPECT_TRUE(events[0].disabled);
    EXPECT_EQ(events[1].name, "Log all FTP");
}

TEST_F(Forms, AFailedWriteIsSaidAndKeepsBothTheFileAndTheUsersWork) {
    const auto run = [&](const char* sql) { app.GetEngine().rules.GetFile().Open()->ExecuteScript(sql); };
    // RAISE(FAIL) stops the failing statement but does not roll back the transaction, so rows
    // written earlier in the same save vanish only if the saving code undoes them.
    run("CREATE TRIGGER Full BEFORE INSERT ON Filters BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    const PolicyDraft before = Stored();
    const EditResult result = Edit(&CRulesDll::RulesShowFilters, [&](QDialog& list) {
        // Typing an address also creates a network object, so this one form writes to more than
        // one table.
        InForm(list, "Add", [](QDialog& filter) { Type(filter, "client", "10.0.0.5"); });
        dialogs.ExpectBox("disk full");
        ClickButton(list, "OK");
        EXPECT_TRUE(Stored().HasSameRows(before));
        // The list is still open with the user's entry. Once the trigger is gone, the OK that Edit
        // clicks at the end can store it.
        run("DROP TRIGGER Full");
    });
    EXPECT_EQ(result, EditResult::Changed);
    // A single object shows that the failed attempt left no second one behind.
    EXPECT_EQ(Stored().netObjects.rows.size(), 1U);

    // Replaces the rules file with bytes that are no database. Only a message box is expected
    // after that, as the list must not open at all.
    SaveAtomically(rig.workspace.RulesFile(), AsBytes(std::string(4096, 'x')));
    dialogs.ExpectBox("Rules.mdb");
    EXPECT_EQ(editor.RulesShowRules(nullptr), EditResult::Unavailable);
}

TEST_F(Forms, ABuiltInAlertIsOneForm) {
    constexpr int32_t kPingFlood = 102;
    // Confirming the form without touching it must give Unchanged. The next round ticks one action
    // and must give Changed.
    ExpectForm([](QDialog& form) { Screenshot(form, "built-in-alert"); });
    EXPECT_EQ(editor.RulesShowSpecAlert(nullptr, kPingFlood), EditResult::Unchanged);
    ExpectForm([](QDialog& form) { ClickLine(form, "Play a sound"); });
    EXPECT_EQ(editor.RulesShowSpecAlert(nullptr, kPingFlood), EditResult::Changed);
    // Those of new stations, overload, low disk and outdated lists are edited among the definitions only.
    for (const int32_t other : {1, 4, 99, 114})
        EXPECT_EQ(editor.RulesShowSpecAlert(nullptr, other), EditResult::Unchanged);

    CRulesDB& rules = app.GetEngine().rules;
    // The actions must be read again before the checks can see what the form stored. Sound was
    // added there, and Message must have survived it.
    rules.ReloadAction(kPingFlood);
    EXPECT_TRUE(rules.FindActionBySpecId(kPingFlood)->Has(ActionKind::Sound));
    EXPECT_TRUE(rules.FindActionBySpecId(kPingFlood)->Has(ActionKind::Message));
}

TEST_F(Forms, AViewedWorkspaceIsReadOnly) {
    // A second editor, on an application started to view the default workspace instead of working
    // in it.
    CRulesDll viewer(rig.Start({.viewedFolder = rig.home.DefaultWorkspace()}));
    ExpectForm(
        [&](QDialog& list) {
            EXPECT_FALSE(CanClickOk(list));
            ClickLine(list, "Log all FTP");
            for (const char* command : {"Add", "Delete", "Move Up"})
                EXPECT_FALSE(FindAction(list, command)->isEnabled());
            // Expected before View is clicked, since that click opens the rule's form.
            ExpectForm(
                [](QDialog& rule) {
                    const QStringList before = Snapshot(rule);
                    Type(rule, "name", "Another");
                    Choose(rule, "days", "Weekends");
                    // Keys are still sent to the fields, but they must change nothing. Choose
                    // stops after a limited number of key presses, so a box that ignores them does
                    // not hang the test.
                    EXPECT_EQ(Snapshot(rule), before);
                    Screenshot(rule, "rule-viewed");
                },
                "Close");
            ClickButton(list, "View");
        },
        "Close");
    EXPECT_EQ(viewer.RulesShowRules(nullptr), EditResult::Unchanged);
}

}  // namespace
}  // namespace ql::test
