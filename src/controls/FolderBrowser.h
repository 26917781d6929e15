// The folder browser: a folder dialog that starts where the caller says and, when asked, takes only a folder that
// can be written.
#pragma once

#include <optional>

#include <QString>

#include "platform/File.h"

class QWidget;

namespace ql {

enum class FolderUse { Read, Write };

/// The chosen folder without a closing separator, or nothing after Cancel. For writing, New Folder and renaming are
/// offered, and a folder in which no file can be made is refused with a word and the browser stays open.
std::optional<Path> BrowseForFolder(QWidget* owner, const QString& title, const Path& start, FolderUse use);

}  // namespace ql
