#include "views/content/MailtoLink.h"

#include <QUrlQuery>

#include "core/Trace.h"
#include "platform/Error.h"
#include "platform/Process.h"

namespace ql {
namespace {

/// Those of RFC 6068 and the names that mail programs take as a file to attach.
bool AttachesAFile(const QString& name) {
    return name.startsWith("attach", Qt::CaseInsensitive);
}

}  // namespace

std::optional<QUrl> MailtoWithoutAttachments(const QUrl& link) {
    if (link.scheme().compare("mailto", Qt::CaseInsensitive) != 0) return std::nullopt;
    QUrl safe = link;
    QUrlQuery query(link);
    QUrlQuery kept;
    // The names are compared decoded, so that "%61ttach" is caught too.
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!AttachesAFile(name)) kept.addQueryItem(name, value);
    }
    safe.setQuery(kept.isEmpty() ? QString() : kept.query(QUrl::FullyEncoded));
    return safe;
}

LinkLauncher& MailtoLauncher() {
    static LinkLauncher launcher = [](const QUrl& link) {
        try {
            // The link begins with its scheme, so it is never taken for an option.
            StartProgram({"xdg-open", {link.toString(QUrl::FullyEncoded).toStdString()}});
            return true;
        } catch (const Error& error) {
            TraceWrite("Cannot start xdg-open: %s\r\n", error.what());
            return false;
        }
    };
    return launcher;
}

bool OpenMailto(const QUrl& link) {
    const std::optional<QUrl> safe = MailtoWithoutAttachments(link);
    return safe && MailtoLauncher()(*safe);
}

}  // namespace ql
