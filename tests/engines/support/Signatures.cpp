/*
 * Gives tests a virus signature of their own, and archives to try it on from the source tree.
 */
#include "engines/support/Signatures.h"

namespace ql {

Path InstallSignature(TestHome& home) {
    const Path folder = home.folder / "signatures";
    create_directories(folder);
    home.settings.WriteString("ContentLists", "VirusSignatures", folder.string());
    // Name, target type, offset and hex bytes: 0 is any file type, * any position.
    WriteText(folder / "t.ndb", "Doc.Dropper.Marked:0:*:" + ToHex(AsBytes("MARKED-FILE")) + "\n");
    return folder / "t.ndb";
}

std::string MarkedArchive(const char* name) {
    return ReadText(Path(QL_SOURCE_DIR) / "tests/engines/fixtures" / name);
}

}  // namespace ql
