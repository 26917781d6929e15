#include "actions/ActionStorage.h"

#include <gmock/gmock.h>

#include "actions/ActionList.h"
#include "actions/kinds/ActionEMail.h"
#include "actions/kinds/ActionFax.h"
#include "actions/kinds/ActionRouter.h"
#include "platform/Database.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class ActionStorageTest : public testing::Test {
protected:
    ActionStorageTest() {
        database.ExecuteScript("CREATE TABLE Actions (Id INTEGER PRIMARY KEY, SpecId, Name, ActionType, Deleted);");
        database.ExecuteScript(ActionKindSchema());
    }

    ActionPtr Reopen(ActionId id) {
        list.Load(storage);
        return list.FindById(id);
    }

    TestHome home;
    Database database{home.folder / "rules", Database::Mode::Create};
    ActionStorage storage{database, home.coder};
    CActionList list;
};

FieldValue UnusualValue(const Field& field) {
    const std::string text = "it's \"" + std::string(field.Info().column) + "\"\n";
    if (const auto* number = std::get_if<int64_t>(&field.Value()))
        return field.Info().type == FieldType::Flag ? 1 - *number : *number + 1;
    if (field.Info().type == FieldType::List) return std::vector{text, text + '2'};
    return text;
}

TEST_F(ActionStorageTest, EveryFieldOfEveryKindReopensAsSaved) {
    Action action(Action::kUnsaved, 3, "All");
    for (const KindInfo& info : AllActionKinds()) {
        action.SetActionType(MakeActionType(info.kind));
        for (Field* field : action.GetActionType(info.kind)->Fields()) field->SetValue(UnusualValue(*field));
    }
    action.SaveToDB(storage);
    action.Clone().SaveToDB(storage);

    const ActionPtr loaded = Reopen(action.Id());
    ASSERT_EQ(loaded->Mask(), 0x3FFFFFU);
    EXPECT_EQ(list.GetLowDiskAction(), loaded);
    for (const auto& kind : action.Kinds()) {
        for (size_t i = 0; i < kind->Fields().size(); ++i) {
            const Field& field = *loaded->GetActionType(kind->Info().kind)->Fields()[i];
            EXPECT_EQ(field.Value(), kind->Fields()[i]->Value()) << field.Info().column;
        }
    }
    for (const char* secret : {"RouterPassword", "RouterEnablePassword", "PagerAccessPassword"})
        EXPECT_THAT(ReadText(home.folder / "rules"), Not(HasSubstr(Format("it's \"%s\"", secret))));
}

TEST_F(ActionStorageTest, MissingRowsAndTablesLeaveDefaults) {
    database.ExecuteScript(
        "INSERT INTO Actions VALUES (1, 0, 'none', -1, 0), (2, 0, 'bare', 524384, 0);"
        "INSERT INTO ActionFax (ActionID, FaxNumber, FaxText) VALUES (2, '1', ''), (2, '2', 'text');"
        "DROP TABLE ActionEmail;");
    EXPECT_TRUE(Reopen(1)->Kinds().empty());
    const ActionPtr bare = Reopen(2);
    EXPECT_EQ(*bare->Get<ActionRouter>()->source, "any");
    EXPECT_THAT(*bare->Get<ActionFax>()->numbers, ElementsAre("1", "2"));
    EXPECT_EQ(*bare->Get<ActionFax>()->text, "text");
    EXPECT_TRUE(bare->Has(ActionKind::EMail));
}

TEST_F(ActionStorageTest, AFailedKindFailsTheWholeSave) {
    database.Execute("DROP TABLE EmailAddresses");
    Action action(Action::kUnsaved, Action::kOrdinary, "Mail");
    action.Add<ActionEMail>().recipients.Set({"a@example.org"});
    EXPECT_THROW(action.SaveToDB(storage), Error);
    EXPECT_EQ(action.Id(), Action::kUnsaved);
    EXPECT_EQ(database.QueryInt("SELECT COUNT(*) FROM Actions"), 0);
}

TEST_F(ActionStorageTest, ReloadFollowsTheSpecialNumberNotTheId) {
    database.ExecuteScript("INSERT INTO Actions VALUES (3, 0, 'ordinary', -1, 0), (4, 3, 'disk', -1, 0);");
    list.Load(storage);
    database.Execute("DELETE FROM Actions WHERE Id=4");
    EXPECT_FALSE(list.Reload(storage, 3));
    EXPECT_FALSE(list.GetLowDiskAction());
    EXPECT_TRUE(list.FindById(3));
}

}  // namespace
}  // namespace ql
