#include "core/DllCaller.h"

#include <gmock/gmock.h>

#include "support/TestHome.h"

namespace ql {
namespace {

constexpr const char* kLibrary = QL_MODULE_DIR "/libCallRecorder.so";

TEST(DllCallerTest, CallsBothShapesUntilFreed) {
    CDllCaller caller;
    EXPECT_EQ(caller.Call(kLibrary, "CountArguments", CDllCaller::SplitArguments("a\nb\n\nc")), 3);
    EXPECT_EQ(caller.Call(kLibrary, "CountArguments", {}), 0);
    int number = 6;
    EXPECT_EQ(caller.CallWithArg(kLibrary, "Increment", &number), 7);
    EXPECT_EQ(caller.Call(kLibrary, "Missing", {}), CDllCaller::kNotCalled);

    caller.FreeAll();
    EXPECT_EQ(caller.Call(kLibrary, "CountArguments", {"a"}), CDllCaller::kNotCalled);
}

TEST(DllCallerTest, AMissingLibraryIsReportedOnceAndNotTriedAgain) {
    const TestHome home;
    const Path late = home.folder / "late.so";
    CDllCaller caller;
    EXPECT_EQ(caller.Call(late, "CountArguments", {}), CDllCaller::kNotCalled);
    std::filesystem::create_symlink(kLibrary, late);
    EXPECT_EQ(caller.Call(late, "CountArguments", {}), CDllCaller::kNotCalled);
    EXPECT_THAT(home.TraceText(), testing::HasSubstr("loading dll " + late.string()));
    // An empty name must not reach the functions of the program itself.
    EXPECT_EQ(caller.CallWithArg("", "getpid", nullptr), CDllCaller::kNotCalled);
}

}  // namespace
}  // namespace ql
