#include "mail/AttachmentFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/Ascii.h"

namespace ql {
namespace {

constexpr size_t kLongestFileName = 255;
constexpr int kMostNumberedNames = 100;

/// "a.pdf" gives "a (2).pdf".
std::string Numbered(const std::string& name, int number) {
    const size_t dot = name.rfind('.');
    const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stem) + " (" + std::to_string(number) + ")" + name.substr(stem);
}

}  // namespace

std::string AttachmentFileName(std::string_view senderName, std::string_view standIn) {
    // Mailers of either system separate folders in their own way.
    if (const size_t slash = senderName.find_last_of("/\\"); slash != std::string_view::npos)
        senderName.remove_prefix(slash + 1);
    std::string name;
    for (const char character : senderName) name += static_cast<unsigned char>(character) < ' ' ? '_' : character;
    name = std::string(Trim(name));
    if (name.empty() || name == "." || name == "..") name = standIn;
    if (name.size() > kLongestFileName) name.erase(0, name.size() - kLongestFileName);
    return name;
}

std::string MakeSafeFileName(std::string_view senderName, std::string_view standIn) {
    constexpr std::string_view kHarmless = " $%'-_@~`!{}()#&+,;=[].";
    std::string name = AttachmentFileName(senderName, standIn);
    // A cut from the front may have split a character.
    while (!name.empty() && (static_cast<uint8_t>(name.front()) & 0xC0) == 0x80) name.erase(0, 1);
    for (char& character : name) {
        const bool isKept = static_cast<uint8_t>(character) >= 0x80 || IsLetter(character) || IsDigit(character) ||
                            kHarmless.find(character) != std::string_view::npos;
        if (!isKept) character = '_';
    }
    // A hidden file would escape the eye, and a dot file may be read by the shell.
    for (char& character : name) {
        if (character != '.') break;
        character = '_';
    }
    return name.empty() ? std::string(standIn) : name;
}

bool IsLaunchableAttachment(std::string_view fileName, std::string_view content) {
    constexpr std::string_view kStarts[] = {
        "\x7F"
        "ELF",
        "MZ", "#!"};
    return std::ranges::any_of(kStarts, [content](std::string_view start) { return content.starts_with(start); }) ||
           ToLower(fileName).ends_with(".desktop") || ToLower(fileName).ends_with(".jar");
}

AttachmentFiles::AttachmentFiles(Path parent) : m_parent(std::move(parent)) {}

AttachmentFiles::~AttachmentFiles() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}

bool AttachmentFiles::MakeFolder() {
    if (!m_folder.empty()) return true;
    // mkdtemp makes the folder with mode 0700 and a name that nobody can take before us.
    std::string pattern = (m_parent / "quenderlane-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    m_folder = pattern;
    return true;
}

std::optional<Path> AttachmentFiles::Save(std::string_view senderName, std::string_view content) {
    if (!MakeFolder()) return std::nullopt;
    const std::string name = MakeSafeFileName(senderName, "attachment");
    for (int number = 1; number <= kMostNumberedNames; ++number) {
        const Path path = m_folder / (number == 1 ? name : Numbered(name, number));
        const File file = File::Open(path, File::Mode::CreateNew);
        if (!file) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        if (file.Write(AsBytes(content))) return path;
        const int reason = errno;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        errno = reason;
        return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

void AttachmentFiles::Discard(const Path& file) {
    std::error_code ignored;
    if (file.parent_path() == m_folder) std::filesystem::remove(file, ignored);
}

}  // namespace ql
