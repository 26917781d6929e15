#include "views/mail/MailBrowser.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "core/Ascii.h"
#include "views/content/HtmlPage.h"

namespace ql {
namespace {

constexpr int kDeepestNesting = 200;
constexpr int kWidestImage = 4096;
constexpr int kPlaceholderSize = 16;

QImage Placeholder() {
    QImage image(kPlaceholderSize, kPlaceholderSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

std::optional<QImage> ReadBoundedImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kWidestImage || size.height() > kWidestImage) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

/// Tags that close themselves, and so do not nest.
bool IsVoidTag(std::string_view name) {
    constexpr std::string_view kVoid[] = {"br",   "img", "hr",     "meta",  "link",   "input", "col",      "area",
                                          "base", "wbr", "source", "param", "embed",  "!--",   "!doctype", "p",
                                          "li",   "td",  "tr",     "th",    "option", "dt",    "dd"};
    return std::ranges::any_of(kVoid, [name](std::string_view tag) { return EqualsNoCase(name, tag); });
}

}  // namespace

MailBrowser::MailBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant MailBrowser::loadResource(int type, const QUrl& name) {
    // Qt itself would open a named local file, which may be a device or a pipe: every answer is ours.
    if (type == QTextDocument::StyleSheetResource) return QString(" ");
    if (type != QTextDocument::ImageResource) return QString(" ");
    if (name.scheme().compare("cid", Qt::CaseInsensitive) == 0 && m_images) {
        if (const auto bytes = m_images(name.path())) {
            if (auto image = ReadBoundedImage(*bytes)) return *image;
        }
    }
    return Placeholder();
}

QVariant MailPageDocument::loadResource(int type, const QUrl& name) {
    if (auto* browser = qobject_cast<MailBrowser*>(parent())) return browser->loadResource(type, name);
    return type == QTextDocument::ImageResource ? QVariant(Placeholder()) : QVariant(QString(" "));
}

std::unique_ptr<QTextDocument> MakeMailPage(const QString& html, const QFont& font) {
    auto document = std::make_unique<MailPageDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setHtml(html);
    return document;
}

QStringList MailBrowser::DrawnContentIds() const {
    QStringList ids;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QUrl url(format.toImageFormat().name());
            if (url.scheme().compare("cid", Qt::CaseInsensitive) == 0) ids.append(url.path());
        }
    }
    return ids;
}

bool IsShowablePage(std::string_view html) {
    // A larger one takes the renderer longer than the user waits.
    if (html.size() > PageLimits{}.largestPage) return false;
    int depth = 0;
    for (size_t open = html.find('<'); open != std::string_view::npos; open = html.find('<', open + 1)) {
        std::string_view tag = html.substr(open + 1, 16);
        const bool closes = tag.starts_with('/');
        if (closes) tag.remove_prefix(1);
        tag = tag.substr(0, std::min(tag.find_first_of(" \t\r\n/>"), tag.size()));
        if (tag.empty() || IsVoidTag(tag)) continue;
        depth += closes ? -1 : 1;
        depth = std::max(depth, 0);
        if (depth > kDeepestNesting) return false;
    }
    return true;
}

}  // namespace ql
