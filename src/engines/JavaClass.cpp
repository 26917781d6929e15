/*
 * Judges what a Java class can do by the names in its constant pool; the bytecode is not read.
 * ConstantPool loads the entries in file order, and FindAppletBehaviour() then follows their
 * indices to class and method names and compares these with kSigns. A name that appears in the
 * pool counts whether or not any code reaches it.
 */
#include "engines/JavaClass.h"

#include <vector>

#include "engines/ContentCheckResult.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "\xCA\xFE\xBA\xBE";
constexpr size_t kVersionSize = 4;

/// A use of a class whose name ends so; with a method, only a call of that method.
struct Sign {
    std::string_view classSuffix;
    std::string_view method;
    uint32_t behaviour;
};

using namespace AppletBehaviour;
// The leading slash matters: "java/net/ServerSocket" ends in "ServerSocket" but not in "/Socket",
// so it counts as listening and not as connecting. Without the slash, "Socket" covers both
// classes.
constexpr Sign kSigns[] = {
    {"/FileInputStream", "", kReadFile},
    {"/FileReader", "", kReadFile},
    {"/FileOutputStream", "", kWriteFile},
    {"/FileWriter", "", kWriteFile},
    {"/RandomAccessFile", "", kWriteFile},
    {"ServerSocket", "", kListen},
    {"/Socket", "", kConnect},
    {"URLConnection", "", kConnect},
    {"Socket", "getOutputStream", kSend},
    {"Socket", "send", kSend},
    {"Socket", "getInputStream", kReceive},
    {"Socket", "receive", kReceive},
    {"Address", "getLocalHost", kGetLocalInfo},
    {"Address", "getByName", kGetRemoteInfo},
    {"/Runtime", "exec", kExecute},
    {"/Runtime", "loadLibrary", kLoadLibrary},
    {"/System", "loadLibrary", kLoadLibrary},
    {"/System", "setSecurityManager", kSetSecurityManager},
    {"/System", "setProperties", kSetProperties},
    {"ClassLoader", "", kSetClassLoader},
    {"/System", "exit", kExit},
    {"/Runtime", "exit", kExit},
};

// The numbers are those of the class file format. Entries without one count on from the entry
// before, so NameAndType is 12 and Package is 20.
enum class Tag : uint8_t {
    None = 0,
    Utf8 = 1,
    Integer = 3,
    Float,
    Long,
    Double,
    Class,
    String,
    Field,
    Method,
    InterfaceMethod,
    NameAndType,
    MethodHandle = 15,
    MethodType,
    Dynamic,
    InvokeDynamic,
    Module,
    Package,
};

// For a class, first is the index of its name. For a method, first is the index of its class and
// second that of its name and type. The text is filled for Utf8 only.
struct Constant {
    Tag tag = Tag::None;
    uint16_t first = 0;
    uint16_t second = 0;
    std::string_view text;
};

/// The bytes after the tag; 0 for a tag that has no fixed size or is unknown.
size_t SizeOf(Tag tag) {
    if (tag == Tag::Long || tag == Tag::Double) return 8;
    if (tag == Tag::MethodHandle) return 3;
    if (tag == Tag::Class || tag == Tag::String || tag == Tag::MethodType || tag == Tag::Module || tag == Tag::Package)
        return 2;
    const bool isKnown =
        (tag >= Tag::Integer && tag <= Tag::NameAndType) || tag == Tag::Dynamic || tag == Tag::InvokeDynamic;
    return isKnown ? 4 : 0;
}

class ConstantPool {
public:
    // The pool counts from 1, so an empty entry takes index 0. The stored count is one more than
    // the last index: with 3, entries 1 and 2 are read.
    explicit ConstantPool(ByteReader& in) : m_constants(1) {
        for (const size_t count = in.U16BE(); m_constants.size() < count;) {
            Constant constant{.tag = static_cast<Tag>(in.U8())};
            if (constant.tag == Tag::Utf8) {
                constant.text = in.Text(in.U16BE());
            } else if (const size_t size = SizeOf(constant.tag); size > 0) {
                // A reader of their own lets the main one move on by the constant's full size,
                // however much of it is used here.
                ByteReader fields(in.Bytes(size));
                constant.first = fields.U16BE();
                constant.second = fields.U16BE();
            } else {
                // Without a size the next constant cannot be found, so reading ends and the
                // entries so far are kept.
                return;
            }
            m_constants.push_back(constant);
            // These two take up two indices: after a Long at 5 the next constant is 7. Without the
            // filler, every later index would be off by one.
            if (constant.tag == Tag::Long || constant.tag == Tag::Double) m_constants.emplace_back();
        }
    }

    const std::vector<Constant>& All() const { return m_constants; }
    /// The text that a class or a name-and-type constant names.
    std::string_view NameOf(const Constant& constant) const { return At(constant.first).text; }
    // An index out of range yields the empty entry 0, whose text matches no sign.
    const Constant& At(size_t index) const { return m_constants[index < m_constants.size() ? index : 0]; }

private:
    std::vector<Constant> m_constants;
};

uint32_t BehaviourOf(std::string_view className, std::string_view method) {
    uint32_t behaviour = 0;
    for (const Sign& sign : kSigns) {
        // The method must be equal even when empty, so merely naming "/Runtime" does not count as
        // a call of "exec".
        if (method == sign.method && className.ends_with(sign.classSuffix)) behaviour |= sign.behaviour;
    }
    return behaviour;
}

}  // namespace

bool IsJavaClass(std::string_view content) {
    return content.starts_with(kMagic);
}

uint32_t FindAppletBehaviour(std::string_view classFile) {
    ByteReader in(AsBytes(classFile));
    in.Skip(kMagic.size() + kVersionSize);
    // The whole pool is loaded before any lookup, because a constant may refer to a later one.
    const ConstantPool pool(in);
    uint32_t behaviour = 0;
    for (const Constant& constant : pool.All()) {
        if (constant.tag == Tag::Class) behaviour |= BehaviourOf(pool.NameOf(constant), "");
        if (constant.tag == Tag::Method || constant.tag == Tag::InterfaceMethod) {
            // For a call of Runtime.exec, first leads through the class to "java/lang/Runtime" and
            // second through the name and type to "exec", which gives kExecute.
            behaviour |= BehaviourOf(pool.NameOf(pool.At(constant.first)), pool.NameOf(pool.At(constant.second)));
        }
    }
    return behaviour;
}

}  // namespace ql
