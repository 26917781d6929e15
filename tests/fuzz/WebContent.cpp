// The same bytes as a page, a compressed page, a class file, a category list and a URL.
#include "engines/ActiveContent.h"
#include "engines/Inflate.h"
#include "engines/JavaClass.h"
#include "engines/UrlTable.h"
#include "mail/PicsLabels.h"
#include "platform/Bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    const std::string_view text = AsText({data, size});
    FindActiveContentInReply(UnpackContentFlags({0x10F}), text);
    Inflate(text, 1 << 16);
    FindAppletBehaviour(text);

    CRatingLevels levels;
    ParsePicsLabel(text, levels);
    ParsePicsLabels(text, levels);

    UrlTable table;
    table.AddList(text);
    table.Find(UrlKey(text));
    return 0;
}
