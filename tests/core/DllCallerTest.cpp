#include "core/DllCaller.h"

#include <gmock/gmock.h>

#include "support/TestHome.h"

namespace ql {
namespace {

constexpr const char* kLibrary = QL_MODULE_DIR "/libCallRecorder.so";

TEST(DllCallerTest, CallsBothShapesUntilFreed) {
    const TestHome home;
    CDllCaller caller;
    EXPECT_EQ(caller.Call(kLibrary, "CountArguments", CDllCaller::SplitArguments("a\nb\n\nc")), 3);
    EXPECT_EQ(caller.Call(kLibrary, "CountArguments", {}), 0);
    int number = 6;
    EXPECT_EQ(caller.CallWithArg(kLibrary, "Increment", &number), 7);
    EXPECT_EQ(caller.Call(kLibrary, "Missing", {}), CDllCaller::kNotCalled);
    EXPECT_EQ(caller.CallWithArg(kLibrary, "Missing", nullptr), CDllCaller::kNotCalled);
    EXPECT_THAT(home.TraceText(), testing::HasSubstr(Format("The library %s has no function Missing\r\n", kLibrary)));
    EXPECT_EQ(home.TraceText().find("function Missing"), home.TraceText().rfind("function Missing"));

    caller.FreeAll();
    EXPECT_EQ(caller.Call(kLibrary, "CountArguments", {"a"}), CDllCaller::kNotCalled);
}

TEST(DllCallerTest, ALibraryStaysLoadedUntilItsCallsReturn) {
    struct Callback {
        void (*function)(void*);
        void* context;
    };
    CDllCaller caller;
    Callback freeAll{[](void* context) { static_cast<CDllCaller*>(context)->FreeAll(); }, &caller};
    EXPECT_EQ(caller.CallWithArg(kLibrary, "RunCallback", &freeAll), 1);
    EXPECT_EQ(caller.CallWithArg(kLibrary, "RunCallback", &freeAll), CDllCaller::kNotCalled);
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
