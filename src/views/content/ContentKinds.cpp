#include "views/content/ContentKinds.h"

#include <algorithm>

namespace ql {

PaneKind ContentRouting::KindOf(TreeCode code) const {
    if (code.value < 0) return PaneKind::None;
    const size_t protocol = static_cast<size_t>(code.Protocol());
    return m_kinds[code.IsActivityLog() || protocol >= kOtherIndex ? kOtherIndex : protocol];
}

void ContentRouting::Disable(PaneKind kind) {
    std::ranges::replace(m_kinds, kind, PaneKind::Text);
}

QFont ZoomedFont(QFont font, int level) {
    font.setPointSizeF(font.pointSizeF() * kZoomFactors[static_cast<size_t>(level)] / 100.0);
    return font;
}

}  // namespace ql
