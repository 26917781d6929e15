/*
 * Checks how virus flags turn into texts and how the list model grows batch by batch.
 */
#include <gmock/gmock.h>

#include <QListView>

#include "dialogs/VirusListWnd.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(VirusFlagTexts, NameTheFlagsInTheOrderShown) {
    // A single bit can yield two texts.
    EXPECT_THAT(VirusFlagTexts(0x1 << 16), ElementsAre("Encrypted", "Polymorphic"));
    // The shift binds tighter than the bitwise or, so the value is 0x200006.
    EXPECT_THAT(VirusFlagTexts(0x2 | 0x4 | 0x20 << 16),
                ElementsAre("EXE files infector", "Word/Excel Macro Virus", "Common virus (In the Wild)"));
    EXPECT_THAT(VirusFlagTexts(0), IsEmpty());
}

TEST(VirusListModel, TakesNamesInBatches) {
    VirusListModel model;
    int inserts = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    std::vector<VirusEntry> batch;
    for (int i = 0; i < 5000; ++i) batch.push_back({"Name." + std::to_string(i), 0});
    model.Append(batch);
    model.Append(batch);
    // An empty batch must not signal an insertion, hence two inserts after three calls.
    model.Append({});
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(inserts, 2);
    // Row 5001 is index 1 of the second batch, so duplicates are kept and appended in order.
    EXPECT_EQ(model.data(model.index(5001), Qt::DisplayRole).toString(), "Name.1");
}

}  // namespace
}  // namespace ql::test
