// A mailto link that the user clicks in a page or a message goes to the desktop's mail program, less whatever would
// attach a file to the new mail.
#pragma once

#include <QUrl>
#include <functional>
#include <optional>
#include <string>

namespace ql {

/// The link without its attach parameters; none when it is no mailto link.
std::optional<QUrl> MailtoWithoutAttachments(const QUrl& link);

/// Hands a link to the desktop; a test puts its own in. False when the program cannot be started.
using LinkLauncher = std::function<bool(const QUrl& link)>;
LinkLauncher& MailtoLauncher();

/// False when it is no mailto link, or it could not be handed over.
bool OpenMailto(const QUrl& link);

}  // namespace ql
