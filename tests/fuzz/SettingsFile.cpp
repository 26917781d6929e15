// Whatever is accepted as the settings file, the options can be read from it and written back to it.
#include "platform/Error.h"
#include "store/MyNetwork.h"
#include "support/TestHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    static TestHome home;
    WriteText(home.home.SettingsFile(), AsText({data, size}));
    try {
        home.settings.Reload();
    } catch (const Error&) {
        return 0;
    }
    home.options.ReadOptions();
    home.options.GetWindowLayout(1920, 1080);
    const CMyNetwork network(home.settings);
    home.options.WriteOptions();
    home.settings.Reload();
    return 0;
}
