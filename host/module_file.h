// What a module file is, told from its first bytes before it is loaded. The
// likeliest mistakes (the DLL of the other Windows download, the Linux
// module on Windows or the reverse, an empty or a text file) get one
// sentence that names the file to take instead, where the system's loader
// would say only that the format is bad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talorvex::host {

enum class ModuleSystem { Windows, Linux };
enum class ModuleMachine { X86, X64, Other };

// What a program can load: modules built for its system and processor.
struct ModuleTarget {
    ModuleSystem system;
    ModuleMachine machine;
};

// How many bytes of a file tell what it is: the headers sit near its start.
inline constexpr std::size_t kModuleHeaderBytes = 4096;

// The first bytes of a file (up to kModuleHeaderBytes) and its whole size;
// or that the path names a folder.
struct FileStart {
    std::string bytes;
    std::uint64_t size = 0;
    bool folder = false;
};

// Why the file that begins with these bytes is no module for the program,
// as "it is a 32-bit Windows DLL, and this program is 64-bit: use
// talorvex.dll from the x64 download"; empty when it looks like one (the
// loader then has the last word).
std::string moduleFileProblem(const FileStart& file, const ModuleTarget& program);

}  // namespace talorvex::host
