#include "host/module_file.h"

#include <algorithm>
#include <cstdint>

#include "host/utf8.h"

namespace talorvex::host {

namespace {

// Little-endian fields, as both formats store them on x86; zero when the
// field lies past what was read.
std::uint64_t field(std::string_view bytes, std::size_t at, std::size_t size) {
    if (at + size > bytes.size()) {
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Text as people write it: UTF-8 without control characters but line
// breaks and tabs. (The last character may be cut where the reading ended.)
bool looksLikeText(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Character character = decodeUtf8At(bytes, at);
        if (character.length == 0) {
            return bytes.size() - at < 4 && bytes.size() == kModuleHeaderBytes;
        }
        const char32_t code = character.code;
        if ((code < 0x20 && code != '\n' && code != '\r' && code != '\t') || code == 0x7F) {
            return false;
        }
        at += character.length;
    }
    return true;
}

struct FileKind {
    ModuleSystem system;
    ModuleMachine machine;
    bool library;  // a shared library, not a program
    // The header that names the processor and the kind was read whole; a
    // file cut inside it is named by its format alone.
    bool headerWhole;
    // The least a whole file of this kind holds, by what its headers say:
    // its headers and tables, and what loading reads or maps.
    std::uint64_t bytes;
};

// offset + size, or the largest number where that would pass it: an end
// past every size is no small wrapped end the file would seem to reach.
std::uint64_t endOf(std::uint64_t offset, std::uint64_t size) {
    return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

// The end of a table of count entries at offset; 0 for no table.
std::uint64_t tableEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize) {
    return count == 0 ? 0 : endOf(offset, count * entrySize);
}

ModuleMachine machineOf(std::uint64_t code, std::uint64_t x86, std::uint64_t x64) {
    return code == x86 ? ModuleMachine::X86 : code == x64 ? ModuleMachine::X64 : ModuleMachine::Other;
}

// The end of the last part of an ELF file that loading maps: the segments
// its program headers name. The system's loader maps them without reading
// them first, and a file cut short then stops the program with a bus error
// at the first touch of what is missing. 0 when the headers lie past what
// was read.
std::uint64_t loadedExtent(std::string_view bytes) {
    const bool wide = field(bytes, 4, 1) == 2;  // 64-bit words
    const std::uint64_t table = field(bytes, wide ? 32 : 28, wide ? 8 : 4);
    const std::uint64_t entrySize = field(bytes, wide ? 54 : 42, 2);
    const std::uint64_t entries = field(bytes, wide ? 56 : 44, 2);
    const std::uint64_t entryNeeds = wide ? 56 : 32;
    if (entrySize < entryNeeds || table > bytes.size() || entries * entrySize > bytes.size() - table) {
        return 0;  // headers not read, or not headers: nothing to tell
    }
    // Within what was read from here on, so within std::size_t.
    const auto first = static_cast<std::size_t>(table);
    const auto step = static_cast<std::size_t>(entrySize);
    const auto end = first + static_cast<std::size_t>(entries * entrySize);
    constexpr std::uint64_t kLoadable = 1;
    std::uint64_t extent = 0;
    for (std::size_t entry = first; entry < end; entry += step) {
        if (field(bytes, entry, 4) != kLoadable) {
            continue;
        }
        const std::uint64_t offset = field(bytes, entry + (wide ? 8 : 4), wide ? 8 : 4);
        const std::uint64_t size = field(bytes, entry + (wide ? 32 : 16), wide ? 8 : 4);
        extent = std::max(extent, endOf(offset, size));
    }
    return extent;
}

// Executable and Linkable Format: "\x7f" "ELF", the word size at 4, the
// processor at 18, and the tables the header names: the program headers,
// which the loader reads, and the section headers, which a linker writes
// last, at the file's end.
bool readElf(std::string_view bytes, FileKind& kind) {
    if (!bytes.starts_with("\x7f"
                           "ELF")) {
        return false;
    }
    const bool wide = field(bytes, 4, 1) == 2;
    const std::uint64_t header = wide ? 64 : 52;
    kind = {ModuleSystem::Linux, machineOf(field(bytes, 18, 2), 3, 62), true, bytes.size() >= header, header};
    if (kind.headerWhole) {
        const std::uint64_t programHeaders = tableEnd(field(bytes, wide ? 32 : 28, wide ? 8 : 4),
                                                      field(bytes, wide ? 56 : 44, 2), field(bytes, wide ? 54 : 42, 2));
        const std::uint64_t sectionHeaders = tableEnd(field(bytes, wide ? 40 : 32, wide ? 8 : 4),
                                                      field(bytes, wide ? 60 : 48, 2), field(bytes, wide ? 58 : 46, 2));
        kind.bytes = std::max({header, programHeaders, sectionHeaders, loadedExtent(bytes)});
    }
    return true;
}

// Portable Executable: "MZ" (and bytes no text has), the offset of the
// "PE\0\0" header at 0x3C, the processor right after it, the
// characteristics 18 bytes on, then the optional header and the sections,
// whose data the loader reads. A file cut before the "PE\0\0" header is
// known by its "MZ" alone.
bool readPortableExecutable(std::string_view bytes, FileKind& kind) {
    if (!bytes.starts_with("MZ") || looksLikeText(bytes)) {
        return false;
    }
    constexpr std::uint64_t kDosHeader = 64;
    const std::uint64_t header = field(bytes, 0x3C, 4);
    constexpr std::uint64_t kFileHeader = 24;  // "PE\0\0" and the file header
    kind = {ModuleSystem::Windows, ModuleMachine::Other, false, false, std::max(kDosHeader, header + kFileHeader)};
    if (kind.bytes > bytes.size()) {
        return true;
    }
    const auto at = static_cast<std::size_t>(header);
    if (bytes.substr(at, 4) != std::string_view("PE\0\0", 4)) {
        return false;
    }
    constexpr std::uint64_t kDll = 0x2000;
    kind.machine = machineOf(field(bytes, at + 4, 2), 0x14C, 0x8664);
    kind.library = (field(bytes, at + 22, 2) & kDll) != 0;
    kind.headerWhole = true;
    // The sections' table follows the optional header; each entry gives
    // where its section's data lies in the file.
    constexpr std::size_t kSection = 40;
    const std::uint64_t sections = at + kFileHeader + field(bytes, at + 20, 2);
    const std::uint64_t count = field(bytes, at + 6, 2);
    const std::uint64_t table = tableEnd(sections, count, kSection);
    kind.bytes = std::max(kind.bytes, table);
    if (table <= bytes.size()) {
        // Within what was read, so within std::size_t.
        for (auto entry = static_cast<std::size_t>(sections); entry < table; entry += kSection) {
            kind.bytes = std::max(kind.bytes, endOf(field(bytes, entry + 20, 4), field(bytes, entry + 16, 4)));
        }
    }
    return true;
}

const char* bitsOf(ModuleMachine machine) {
    switch (machine) {
    case ModuleMachine::X86: return "32-bit";
    case ModuleMachine::X64: return "64-bit";
    case ModuleMachine::Other: break;
    }
    return "non-x86";
}

const char* nameOf(const FileKind& kind) {
    if (kind.system == ModuleSystem::Linux) {
        return "Linux module";
    }
    if (!kind.headerWhole) {
        return "Windows DLL or program";  // cut before it says which
    }
    return kind.library ? "Windows DLL" : "Windows program";
}

// The file of the download made for this program.
std::string whatToUse(const ModuleTarget& program) {
    if (program.system == ModuleSystem::Linux) {
        return program.machine == ModuleMachine::X64 ? "use talorvex.so from the Linux download"
                                                     : "use a talorvex.so built for this program";
    }
    return program.machine == ModuleMachine::X86 ? "use talorvex.dll from the x86 download"
                                                 : "use talorvex.dll from the x64 download";
}

}  // namespace

std::string moduleFileProblem(const FileStart& file, const ModuleTarget& program) {
    const std::string use = whatToUse(program);
    const std::string_view start = file.bytes;
    if (file.folder) {
        return "it is a folder, not a module: " + use;
    }
    if (start.empty()) {
        return "it is an empty file, not a module: " + use;
    }
    FileKind kind{};
    if (!readElf(start, kind) && !readPortableExecutable(start, kind)) {
        return looksLikeText(start) ? "it is a text file, not a module: " + use
                                    : "it is neither a Windows DLL nor a Linux module: " + use;
    }
    if (kind.system != program.system) {
        return std::string("it is a ") + nameOf(kind) + ", and this is the " +
               (program.system == ModuleSystem::Windows ? "Windows" : "Linux") + " program: " + use;
    }
    const auto cutShort = [&] {
        return std::string("it is a ") + nameOf(kind) + " cut short (" + std::to_string(file.size) + " of at least " +
               std::to_string(kind.bytes) + " bytes): " + use;
    };
    if (!kind.headerWhole) {
        // A header past what was read, in a file long enough to hold it,
        // tells nothing.
        return kind.bytes > file.size ? cutShort() : "it is neither a Windows DLL nor a Linux module: " + use;
    }
    if (kind.machine != program.machine) {
        return std::string("it is a ") + bitsOf(kind.machine) + " " + nameOf(kind) + ", and this program is " +
               bitsOf(program.machine) + ": " + use;
    }
    if (!kind.library) {
        return "it is a Windows program, not a DLL: " + use;
    }
    if (kind.bytes > file.size) {
        return cutShort();
    }
    return "";
}

}  // namespace talorvex::host
