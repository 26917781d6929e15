/*
 * Paints tabs, header sections, bars, tool buttons, menu panels and separators as plain fills, and
 * hands the rest to the proxied desktop style. The helpers take their greys from the option's text
 * colour at low alpha, so the same numbers serve light and dark palettes. drawControl and
 * drawPrimitive save the painter before they choose a branch and restore it afterwards, which
 * leaves the helpers free to change pen, brush and render hints. Metrics, sizes, hints and icons
 * follow one pattern: a few cases are settled here and the default goes to QProxyStyle.
 */
#include "controls/FlatStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <QTabBar>

#include "controls/Icons.h"

namespace ql {
namespace {

constexpr int kTabIconGap = 4;
constexpr int kLineAlpha = 38;
constexpr int kHoverAlpha = 18;

// The translucent text colour darkens a light background and lightens a dark one. At alpha 38 of
// 255 about 15 percent of the ink shows.
QColor Ink(const QStyleOption& option, int alpha) {
    QColor ink = option.palette.windowText().color();
    ink.setAlpha(alpha);
    return ink;
}

// right() and bottom() name the last pixel inside a QRect, hence the + 1: an area from 0 with
// width 100 has right() 99, so a strip 2 thick starts at 99 + 1 - 2 = 98. Edges other than right
// and top give the bottom strip.
QRect Edge(const QRect& area, Qt::Edge edge, int thickness = 1) {
    if (edge == Qt::RightEdge) return {area.right() + 1 - thickness, area.top(), thickness, area.height()};
    return {area.left(), edge == Qt::TopEdge ? area.top() : area.bottom() + 1 - thickness, area.width(), thickness};
}

/// The edge at which a tab meets its page.
Qt::Edge PageEdge(QTabBar::Shape shape) {
    // All shapes but RoundedSouth are treated as tabs that stand above their page.
    return shape == QTabBar::RoundedSouth ? Qt::TopEdge : Qt::BottomEdge;
}

// Centres icon and text as one block, so their joint width must be known before either is painted.
// With a 16 pixel icon, the gap of 4 and a text of 40 the block is 60 wide; in a tab from 0 to 99
// it starts at 20 and its text at 40.
void DrawTab(const QStyleOptionTab& tab, QPainter& painter) {
    const bool selected = tab.state & QStyle::State_Selected;
    if (selected || tab.state & QStyle::State_MouseOver) painter.fillRect(tab.rect, Ink(tab, kHoverAlpha));
    if (selected) painter.fillRect(Edge(tab.rect, PageEdge(tab.shape), 2), ToneColor(Tone::Accent));

    const int iconWidth = tab.icon.isNull() ? 0 : tab.iconSize.width();
    // The gap counts only between an icon and a text; a tab with just one of them is centred on
    // that alone.
    const int gap = iconWidth > 0 && !tab.text.isEmpty() ? kTabIconGap : 0;
    // Measured with the same mnemonic flag as the drawing, or the ampersand would count towards
    // the width.
    const int textWidth = tab.fontMetrics.size(Qt::TextShowMnemonic, tab.text).width();
    QRect content(0, tab.rect.top(), iconWidth + gap + textWidth, tab.rect.height());
    content.moveCenter(tab.rect.center());
    tab.icon.paint(&painter, QRect(content.topLeft(), QSize(iconWidth, content.height())));
    painter.setPen(tab.palette.windowText().color());
    painter.drawText(content.adjusted(iconWidth + gap, 0, 0, 0),
                     Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip, tab.text);

    // The frame shows only once focus has moved by keyboard, so a mouse click leaves none. A one
    // pixel pen draws a rectangle one pixel beyond its width and height, which the -1 takes back.
    if (tab.state & QStyle::State_HasFocus && tab.state & QStyle::State_KeyboardFocusChange) {
        painter.setPen(ToneColor(Tone::Accent));
        painter.drawRect(tab.rect.adjusted(0, 0, -1, -1));
    }
}

void DrawBar(const QStyleOption& option, QPainter& painter) {
    painter.fillRect(option.rect, option.palette.window());
    painter.fillRect(Edge(option.rect, Qt::BottomEdge), Ink(option, kLineAlpha));
}

/// The style's own outline vanishes on a dark palette.
void OutlineChoice(const QStyleOption& option, QPainter& painter, bool round) {
    // On a window lighter than its text nothing is added to what the base style has drawn.
    if (option.palette.window().color().lightness() > option.palette.windowText().color().lightness()) return;
    // Half a pixel inwards puts the one pixel pen on pixel centres; on the whole coordinates
    // antialiasing would smear the line over two pixels.
    const QRectF outline = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Ink(option, 3 * kLineAlpha));
    painter.setBrush(Qt::NoBrush);
    round ? painter.drawEllipse(outline) : painter.drawRect(outline);
}

void DrawToolButton(const QStyleOption& option, QPainter& painter) {
    QColor checked = ToneColor(Tone::Accent);
    checked.setAlpha(46);
    const bool pressed = option.state & QStyle::State_Sunken;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The checked tint wins over the pressed one. Unchecked, a pressed button gets the stronger
    // grey, alpha 38 against 18.
    painter.setBrush(option.state & QStyle::State_On ? checked : Ink(option, pressed ? kLineAlpha : kHoverAlpha));
    painter.drawRoundedRect(option.rect, 4, 4);
}

}  // namespace

// The tab and menu item cases need an option of the matching type, because they dereference the
// result of the cast.
void FlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    painter->save();
    switch (element) {
        case CE_TabBarTab:
            DrawTab(*qstyleoption_cast<const QStyleOptionTab*>(option), *painter);
            break;
        case CE_HeaderSection:
            DrawBar(*option, *painter);
            // The divider stops 5 pixels short of the section's top and bottom.
            painter->fillRect(Edge(option->rect.adjusted(0, 5, 0, -5), Qt::RightEdge), Ink(*option, kLineAlpha));
            break;
        case CE_HeaderEmptyArea:
            DrawBar(*option, *painter);
            break;
        case CE_ToolBar:
            // One that lies within a pane is only a row of buttons.
            if (widget && widget->parentWidget() == widget->window()) DrawBar(*option, *painter);
            break;
        case CE_MenuItem: {
            // The option is const, so the icon is exchanged in a copy.
            QStyleOptionMenuItem item = *qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item.state & State_Selected && !item.icon.isNull()) {
                const int side = pixelMetric(PM_SmallIconSize, option, widget);
                // On the highlighted row the icon has to take the highlight's text colour, which
                // our icons give only in Selected mode. Rendering it here settles the colour
                // before the base style picks a mode, and the device's pixel ratio keeps it sharp.
                item.icon = item.icon.pixmap({side, side}, painter->device()->devicePixelRatioF(), QIcon::Selected);
            }
            QProxyStyle::drawControl(element, &item, painter, widget);
            break;
        }
        // Draws nothing, so that the base style adds no fill or line of its own.
        case CE_MenuBarEmptyArea:
            break;
        case CE_Splitter:
            painter->fillRect(option->rect, Ink(*option, kLineAlpha));
            break;
        default:
            QProxyStyle::drawControl(element, option, painter, widget);
    }
    painter->restore();
}

// The first branch goes by the type of the option and the others by the element, so its place at
// the top matters. Tool buttons without State_AutoRaise reach the base style.
void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    painter->save();
    if (const auto* base = qstyleoption_cast<const QStyleOptionTabBarBase*>(option)) {
        painter->fillRect(Edge(base->rect, PageEdge(base->shape)), Ink(*base, kLineAlpha));
    } else if (element == PE_PanelButtonTool && option->state & State_AutoRaise) {
        DrawToolButton(*option, *painter);
    } else if (element == PE_IndicatorToolBarSeparator) {
        // The right edge of the left half is the middle. At a width of 13 the half is 13 - 6 = 7
        // wide, and its last pixel, 6, has six pixels on either side.
        const QRect leftHalf = option->rect.adjusted(0, 6, -option->rect.width() / 2, -6);
        painter->fillRect(Edge(leftHalf, Qt::RightEdge), Ink(*option, kLineAlpha));
    } else if (element == PE_PanelMenu) {
        // Three fills make a one pixel border: an opaque ground, ink over it at alpha 76, then the
        // base colour inset by one. Without the first, the translucent ink would mix with whatever
        // was there before.
        painter->fillRect(option->rect, option->palette.window());
        painter->fillRect(option->rect, Ink(*option, 2 * kLineAlpha));
        painter->fillRect(option->rect.adjusted(1, 1, -1, -1), option->palette.base());
    } else if (element == PE_PanelStatusBar) {
        painter->fillRect(Edge(option->rect, Qt::TopEdge), Ink(*option, kLineAlpha));
    } else {
        // The base style goes first, since the outline has to lie on top of its indicator.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
            OutlineChoice(*option, *painter, element == PE_IndicatorRadioButton);
        }
    }
    painter->restore();
}

int FlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_SplitterWidth:
            return 1;  // Qt widens the area that takes the mouse
        case PM_HeaderMargin:
        case PM_MenuVMargin:
        case PM_MenuHMargin:
            return 4;
        case PM_ToolBarSeparatorExtent:
            // An odd number gives the separator line a true middle pixel.
            return 13;
        case PM_TabBarTabHSpace: {
            // Tabs that share out the whole width get their room from that.
            const auto* bar = qobject_cast<const QTabBar*>(widget);
            // Without a widget, or with one that is no QTabBar, the cast gives null and the wider
            // space applies.
            return bar && bar->documentMode() && bar->expanding() ? 8 : 24;
        }
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize FlatStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                  const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    // A minimum, not a fixed height: with a font 16 high a row gets at least 21, and a taller one
    // from the base style stays.
    if (type == CT_ItemViewItem) size.setHeight(std::max(size.height(), option->fontMetrics.height() + 5));
    // The style keeps a whole square free for the sort arrow, which needs less.
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    // Only a header section that shows its arrow is narrowed; at a height of 24 it loses 8 pixels.
    if (header && header->sortIndicator != QStyleOptionHeader::None) size.rwidth() -= size.height() / 3;
    return size;
}

int FlatStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* result) const {
    // Zero switches both hints off: no icons on dialog buttons, no etched shadow under disabled
    // text.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons || hint == SH_EtchDisabledText) return 0;
    return QProxyStyle::styleHint(hint, option, widget, result);
}

// The four message box symbols come from Icon, which picks its colour at painting time and so
// follows a change of palette.
QIcon FlatStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    switch (icon) {
        case SP_MessageBoxInformation:
            return Icon("info", Tone::Accent);
        case SP_MessageBoxQuestion:
            return Icon("question", Tone::Accent);
        case SP_MessageBoxWarning:
            return Icon("warning", Tone::Warning);
        case SP_MessageBoxCritical:
            return Icon("error", Tone::Danger);
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
    }
}

}  // namespace ql
