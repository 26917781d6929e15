/*
 * Converts between the record that the scanners use and the two flag words. The round trip is not
 * exact: kJavaScript alone (0x2) unpacks to both script fields, which pack as 0x6.
 */
#include "engines/ContentCheckResult.h"

namespace ql {

ContentCheckResult UnpackContentFlags(ContentFlags words) {
    using namespace ContentFlag;
    constexpr uint32_t kThreeBytes = 0xFFFFFF;
    const auto has = [&](uint32_t bits) { return (words.flags & bits) != 0; };
    ContentCheckResult record{.activeX = has(kActiveX),
                              .javaScript = has(kJavaScript | kVbScript),
                              .vbScript = has(kJavaScript | kVbScript),
                              .plugIn = has(kPlugIn)};
    // A record has one kind, so when both applet bits are set the behaviour check wins.
    if (has(kAppletBehaviour)) {
        record.kind = ContentCheckKind::AppletBehaviour;
        // Bits above the third byte are dropped: 0x1000002 becomes 0x2.
        record.appletBehaviour = words.detail & kThreeBytes;
    } else if (has(kApplet)) {
        record.kind = ContentCheckKind::Applet;
    }
    return record;
}

ContentFlags PackContentFlags(const ContentCheckResult& record) {
    using namespace ContentFlag;
    ContentFlags words;
    if (record.activeX) words.flags |= kActiveX;
    if (record.javaScript) words.flags |= kJavaScript;
    if (record.vbScript) words.flags |= kVbScript;
    if (record.plugIn) words.flags |= kPlugIn;
    if (record.kind == ContentCheckKind::Applet) words.flags |= kApplet;
    // For the other kinds the second word stays 0, whatever appletBehaviour holds.
    if (record.kind == ContentCheckKind::AppletBehaviour) {
        words.flags |= kAppletBehaviour;
        words.detail = record.appletBehaviour;
    }
    return words;
}

}  // namespace ql
