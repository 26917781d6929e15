// Tells what a Java class file is able to do, from the classes and methods that its constant pool names.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

bool IsJavaClass(std::string_view content);

/// AppletBehaviour bits. Of a cut or damaged file, the readable start counts.
uint32_t FindAppletBehaviour(std::string_view classFile);

}  // namespace ql
