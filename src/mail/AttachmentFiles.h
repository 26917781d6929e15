// Decoded attachments as files of their own, for a viewer to open: in a fresh folder that only we may enter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/File.h"

namespace ql {

/// The last component of the name that the sender chose; "." and ".." and an empty name become the stand-in.
std::string AttachmentFileName(std::string_view senderName, std::string_view standIn);

/// A name to write a file under: the last component of the sender's, with every character but letters, digits, those
/// beyond ASCII and a few harmless signs replaced by '_', without a leading dot, and at most 255 bytes long.
std::string MakeSafeFileName(std::string_view senderName, std::string_view standIn = "Untitled");

/// Whether opening the file would run it: an ELF or MZ program, a "#!" script, a desktop entry or a Java archive. The
/// viewer asks first.
bool IsLaunchableAttachment(std::string_view fileName, std::string_view content);

/// The folder is made at the first save and removed with all it holds when the object goes, since viewers hold no lock.
class AttachmentFiles {
public:
    explicit AttachmentFiles(Path parent);
    AttachmentFiles(const AttachmentFiles&) = delete;
    AttachmentFiles& operator=(const AttachmentFiles&) = delete;
    ~AttachmentFiles();

    /// A new file, mode 0600, under the sender's name made safe; a name already taken gets a number.
    /// Nothing when it cannot be written, with the reason in errno.
    std::optional<Path> Save(std::string_view senderName, std::string_view content);
    /// Removes a file that no program could open.
    void Discard(const Path& file);

private:
    bool MakeFolder();

    Path m_parent;
    Path m_folder;
};

}  // namespace ql
