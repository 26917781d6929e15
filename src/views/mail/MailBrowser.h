// The page of an HTML message: shown from memory, with nothing loaded from outside.
#pragma once

#include <QTextBrowser>
#include <functional>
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

/// Whether a page is small and flat enough to be laid out quickly.
bool IsShowablePage(std::string_view html);

}  // namespace ql
