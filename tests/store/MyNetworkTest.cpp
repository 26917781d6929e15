/*
 * Checks which addresses a definition of the user's own network makes internal, and that the
 * definition outlives the object through the settings.
 */
#include "store/MyNetwork.h"

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace ql {
namespace {

TEST(MyNetwork, ClassifiesByTheDefinitionAndKeepsItInTheSettings) {
    TestHome home;
    CMyNetwork network(home.settings);
    EXPECT_EQ(network.Classify({10, 1, 2, 3}), AddressClass::Undefined);
    network.SetDefinition({.subnets = {}, .includeExternalServers = false});
    // With no subnets nothing is shut out, not even external servers with their flag off.
    EXPECT_TRUE(network.IsServerIncluded({8, 8, 8, 8}));

    network.SetDefinition({.subnets = {{{192, 0, 2, 9}, {255, 255, 255, 0}}}, .includeExternalServers = false});
    EXPECT_EQ(network.Classify({192, 0, 2, 77}), AddressClass::Internal);
    EXPECT_EQ(network.Classify({172, 31, 0, 1}), AddressClass::Internal);
    EXPECT_EQ(network.Classify({172, 32, 0, 1}), AddressClass::External);
    EXPECT_FALSE(network.IsServerIncluded({8, 8, 8, 8}));
    EXPECT_TRUE(network.IsClientIncluded({8, 8, 8, 8}));
    EXPECT_EQ(CMyNetwork(home.settings).Definition(), network.Definition());

    home.settings.WriteBinary("Options", "MyNetworkDefinition", ByteBuffer(20));
    EXPECT_EQ(CMyNetwork(home.settings).Definition().subnets.size(), 2U);
}

}  // namespace
}  // namespace ql
