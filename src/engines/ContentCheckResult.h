// What to look for in a page, and what was found there; and the two words in which rules and alerts keep either.
#pragma once

#include <cstdint>

namespace ql {

/// Bits of the first word.
namespace ContentFlag {
inline constexpr uint32_t kActiveX = 0x1;
inline constexpr uint32_t kJavaScript = 0x2;
inline constexpr uint32_t kVbScript = 0x4;
inline constexpr uint32_t kPlugIn = 0x8;
inline constexpr uint32_t kApplet = 0x100;
inline constexpr uint32_t kAppletBehaviour = 0x200;  ///< The second word holds AppletBehaviour bits.
}  // namespace ContentFlag

/// Bits of the second word: a byte each for files, the network and the system.
namespace AppletBehaviour {
inline constexpr uint32_t kReadFile = 0x1;
inline constexpr uint32_t kWriteFile = 0x2;
inline constexpr uint32_t kListen = 0x100;
inline constexpr uint32_t kConnect = 0x200;
inline constexpr uint32_t kSend = 0x400;
inline constexpr uint32_t kReceive = 0x800;
inline constexpr uint32_t kGetLocalInfo = 0x1000;
inline constexpr uint32_t kGetRemoteInfo = 0x2000;
inline constexpr uint32_t kExecute = 0x10000;
inline constexpr uint32_t kLoadLibrary = 0x20000;
inline constexpr uint32_t kSetSecurityManager = 0x40000;
inline constexpr uint32_t kSetProperties = 0x80000;
inline constexpr uint32_t kSetClassLoader = 0x100000;
inline constexpr uint32_t kExit = 0x200000;
}  // namespace AppletBehaviour

/// What is checked besides the four flags, which count under every kind.
enum class ContentCheckKind : uint8_t { Flags = 1, Applet = 2, AppletBehaviour = 4 };

struct ContentCheckResult {
    ContentCheckKind kind = ContentCheckKind::Flags;
    bool activeX = false;
    bool javaScript = false;
    bool vbScript = false;
    bool plugIn = false;
    uint32_t appletBehaviour = 0;

    bool operator==(const ContentCheckResult&) const = default;
};

struct ContentFlags {
    uint32_t flags = 0;
    uint32_t detail = 0;

    bool operator==(const ContentFlags&) const = default;
};

/// Asking for either script language asks for both.
ContentCheckResult UnpackContentFlags(ContentFlags words);
ContentFlags PackContentFlags(const ContentCheckResult& record);

}  // namespace ql
