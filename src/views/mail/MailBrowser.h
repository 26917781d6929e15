// The page of an HTML message: shown from memory, with nothing loaded from outside.
#pragma once

#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <optional>

namespace ql {

class MailBrowser final : public QTextBrowser {
    Q_OBJECT

public:
    /// The bytes of an image that the message holds, by its content id.
    using ImageSource = std::function<std::optional<QByteArray>(const QString& contentId)>;

    explicit MailBrowser(QWidget* parent = nullptr);

    void SetImageSource(ImageSource source) { m_images = std::move(source); }
    /// The content ids of the images that the shown page draws.
    QStringList DrawnContentIds() const;

    QVariant loadResource(int type, const QUrl& name) override;

private:
    ImageSource m_images;
};

/// The document of a page that may be made away from the window: it loads nothing until a browser takes it, which
/// then answers for it.
class MailPageDocument final : public QTextDocument {
    Q_OBJECT

public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

/// Reaches nothing of the window, so that it can be made on another thread.
std::unique_ptr<QTextDocument> MakeMailPage(const QString& html, const QFont& font);

/// Whether a page is small and flat enough to be laid out quickly.
bool IsShowablePage(std::string_view html);

}  // namespace ql
