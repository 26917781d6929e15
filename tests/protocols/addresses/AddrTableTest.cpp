#include "protocols/addresses/AddrTable.h"

#include "protocols/pop/ParserPOP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

using Strings = std::vector<std::string>;

struct AddrTableTest : testing::Test, Played<CParserPOP> {
    Strings Listed() {
        Strings addresses;
        for (const AddressChoice& choice : table.FillListBox()) addresses.push_back(choice.address);
        return addresses;
    }

    CAddrTable table{home.options, logs, clients, servers};
};

TEST_F(AddrTableTest, ReadsTheAddressesOfLoggedMessagesWithinTheNetwork) {
    Play({Server("+OK\r\n"), Client("RETR 1\r\n"),
          Server("+OK\r\nFrom: z@a.example, second@a.example\r\nTo: Bob <bob@b.example>,\r\n"
                 " root\r\nCc: a@c.example\r\nBcc: x@x\r\n\r\nTo: body@x\r\n.\r\n")});
    EventRecord message = Finished().at(0).record;
    EXPECT_FALSE(table.OnMailRecord(Finished().at(1).record));
    EXPECT_TRUE(table.OnMailRecord(message));
    table.Flush();
    EXPECT_EQ(Listed(), (Strings{"root", "z@a.example", "bob@b.example", "a@c.example"}));

    table.Clear();
    home.options.emailNotification = false;
    table.OnMailRecord(message);
    table.Flush();
    EXPECT_TRUE(table.IsEmpty());

    network.SetDefinition({.subnets = {{{192, 168, 0, 0}, {255, 255, 0, 0}}}, .includeInternalClients = false});
    EXPECT_FALSE(table.OnMailRecord(message));
}

TEST_F(AddrTableTest, KnowsAnAddressInAnyCaseAndByItsMailbox) {
    const AddressId bob = table.AddAddress("bob@x");
    const AddressId ann = table.AddAddress("ann");
    EXPECT_EQ(bob, ('B' + 'O' + 'B' + '@' + 'X') % 64 << 25 | 1);
    EXPECT_EQ(table.AddAddress("BOB@X"), bob);
    EXPECT_EQ(table.AddAddress("Bob"), bob);
    EXPECT_EQ(table.AddAddress("ann@y"), ann);
    EXPECT_NE(table.AddAddress("bob@y"), bob);
    EXPECT_NE(table.AddAddress("bo"), bob);
    EXPECT_EQ(table.AddAddress("a@b\nc@d"), kNoAddress);
}

TEST_F(AddrTableTest, RemembersWhoWasNotifiedAcrossASave) {
    const AddressId first = table.AddAddress("a@x");
    table.AddAddress("b@x");
    std::vector<AddressChoice> list = table.FillListBox();
    EXPECT_FALSE(table.IsPending());
    list[0].checked = true;
    EXPECT_EQ(table.GetCheckedRecipients(list), Strings{"a@x"});
    EXPECT_TRUE(table.IsPending());

    const ByteBuffer file = table.Save();
    table.Clear();
    EXPECT_FALSE(table.Load(ByteView(file).first(file.size() - 1)));
    ASSERT_TRUE(table.Load(file));
    EXPECT_EQ(table.Save(), file);
    EXPECT_EQ(table.GetAddressText(first), "a@x");
    EXPECT_EQ(table.AddAddress("x@a"), first + 1);
    EXPECT_EQ(Listed(), (Strings{"x@a", "b@x"}));

    constexpr size_t kHeading = 16;
    ASSERT_TRUE(table.Load(ByteView(file).subspan(kHeading)));
    EXPECT_EQ(table.AddAddress("z@z") >> 25, 'Z' - ' ');
}

}  // namespace
}  // namespace ql::test
