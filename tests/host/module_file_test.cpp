#include "host/module_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/platform.h"
#include "tests/support/own_temp_file.h"

namespace talorvex::host {
namespace {

void put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

// The headers a linker writes, as far as they tell a module's kind, and the
// fields beside them (the number of sections, the optional header's magic).
std::string windowsFile(std::uint32_t machine, bool dll) {
    std::string bytes(1024, '\0');
    bytes.replace(0, 2, "MZ");
    put(bytes, 0x3C, 0x80, 4);
    put(bytes, 0x40, 0x0EBA1F0E, 4);  // the DOS stub's first instructions
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    put(bytes, 0x84, machine, 2);
    put(bytes, 0x86, 5, 2);
    put(bytes, 0x80 + 22, dll ? 0x2022 : 0x0022, 2);
    put(bytes, 0x80 + 24, 0x20B, 2);
    return bytes;
}

std::string linuxFile(std::uint32_t wordSize, std::uint32_t machine) {
    std::string bytes(1024, '\0');
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    put(bytes, 4, wordSize == 64 ? 2 : 1, 1);
    put(bytes, 16, 3, 2);
    put(bytes, 18, machine, 2);
    return bytes;
}

// A Linux module whose program headers map segments up to end, as a linker
// writes them (the last a loadable one, each at an address of at least offset,
// taking more memory than file), with a note past them that is not loaded,
// the section headers' offset beside the table and data right after it.
std::string linuxModuleEndingAt(std::uint32_t wordSize, std::uint64_t end) {
    std::string bytes = linuxFile(wordSize, wordSize == 64 ? 62 : 3);
    const bool wide = wordSize == 64;
    const std::size_t table = wide ? 64 : 52;
    const std::size_t entrySize = wide ? 56 : 32;
    put(bytes, wide ? 32 : 28, table, wide ? 8 : 4);
    put(bytes, wide ? 40 : 32, 0x8040, wide ? 8 : 4);
    put(bytes, wide ? 54 : 42, entrySize, 2);
    put(bytes, wide ? 56 : 44, 3, 2);
    const std::uint64_t segments[3][3] = {{1, 0, 0x1000}, {1, 0x2010, end - 0x2010}, {4, end, 0x100}};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t at = table + i * entrySize;
        const std::uint64_t offset = segments[i][1];
        const std::uint64_t size = segments[i][2];
        put(bytes, at, segments[i][0], 4);
        put(bytes, at + (wide ? 8 : 4), offset, wide ? 8 : 4);
        put(bytes, at + (wide ? 16 : 8), offset + 0x1000, wide ? 8 : 4);  // its address
        put(bytes, at + (wide ? 32 : 16), size, wide ? 8 : 4);
        put(bytes, at + (wide ? 40 : 20), size + 0x108, wide ? 8 : 4);  // in memory
    }
    // What follows the table may look like anything, a loadable entry too.
    put(bytes, table + 3 * entrySize, 1, 4);
    put(bytes, table + 3 * entrySize + (wide ? 8 : 4), 0x9000, 4);
    return bytes;
}

// A DLL whose optional header takes 0xF0 bytes, so that its table of
// sections starts at 392, and whose second section's data ends at end.
std::string dllWithSectionDataTo(std::uint32_t end) {
    std::string bytes = windowsFile(0x8664, true);
    put(bytes, 0x94, 0xF0, 2);
    constexpr std::size_t kSecond = 392 + 40;
    put(bytes, kSecond + 20, 0x400, 4);
    put(bytes, kSecond + 16, end - 0x400, 4);
    return bytes;
}

// The same bytes with one field changed.
std::string withField(std::string bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    put(bytes, at, value, size);
    return bytes;
}

constexpr ModuleTarget kWindows64{ModuleSystem::Windows, ModuleMachine::X64};
constexpr ModuleTarget kWindows32{ModuleSystem::Windows, ModuleMachine::X86};
constexpr ModuleTarget kLinux64{ModuleSystem::Linux, ModuleMachine::X64};
constexpr ModuleTarget kLinux32{ModuleSystem::Linux, ModuleMachine::X86};

// A 4096-byte text, the most that is read of a file, ending in these bytes.
std::string textEndingIn(const std::string& end) { return std::string(4096 - end.size(), 'a') + end; }

TEST(ModuleFileTest, EachWrongFileIsNamedWithTheDownloadToTake) {
    struct Case {
        const char* what;
        ModuleTarget program;
        std::string start;
        std::string problem;
        std::uint64_t size = 0;  // of the whole file, if more than its start
    };
    const Case cases[] = {
        {"the x86 DLL beside the x64 program", kWindows64, windowsFile(0x14C, true),
         "it is a 32-bit Windows DLL, and this program is 64-bit: use talorvex.dll from the x64 download"},
        {"the x64 DLL beside the x86 program", kWindows32, windowsFile(0x8664, true),
         "it is a 64-bit Windows DLL, and this program is 32-bit: use talorvex.dll from the x86 download"},
        {"an ARM DLL", kWindows64, windowsFile(0xAA64, true),
         "it is a non-x86 Windows DLL, and this program is 64-bit: use talorvex.dll from the x64 download"},
        {"the Linux module on Windows", kWindows64, linuxFile(64, 62),
         "it is a Linux module, and this is the Windows program: use talorvex.dll from the x64 download"},
        {"a DLL on Linux", kLinux64, windowsFile(0x8664, true),
         "it is a Windows DLL, and this is the Linux program: use talorvex.so from the Linux download"},
        {"a 32-bit module for a 64-bit program", kLinux64, linuxFile(32, 3),
         "it is a 32-bit Linux module, and this program is 64-bit: use talorvex.so from the Linux download"},
        {"the Windows program on Linux", kLinux64, windowsFile(0x8664, false),
         "it is a Windows program, and this is the Linux program: use talorvex.so from the Linux download"},
        {"the 32-bit Windows program beside the 64-bit one", kWindows64, windowsFile(0x14C, false),
         "it is a 32-bit Windows program, and this program is 64-bit: use talorvex.dll from the x64 download"},
        {"a program with its relocations stripped", kWindows64,
         withField(windowsFile(0x8664, false), 0x80 + 22, 0x0023, 2),
         "it is a Windows program, not a DLL: use talorvex.dll from the x64 download"},
        {"the program instead of the DLL", kWindows64, windowsFile(0x8664, false),
         "it is a Windows program, not a DLL: use talorvex.dll from the x64 download"},
        {"an empty file", kWindows64, "", "it is an empty file, not a module: use talorvex.dll from the x64 download"},
        {"a text file", kLinux64, "a note\r\n\tnot a module\n",
         "it is a text file, not a module: use talorvex.so from the Linux download"},
        {"other data", kLinux64, std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        {"an MZ header cut short", kWindows64, "MZ\x90",
         "it is a Windows DLL or program cut short (3 of at least 64 bytes): use talorvex.dll from the x64 download"},
        {"an MZ header without its PE header", kWindows64, windowsFile(0x8664, true).substr(0, 64),
         "it is a Windows DLL or program cut short (64 of at least 152 bytes): use talorvex.dll from the x64 download"},
        {"two letters MZ", kWindows64, "MZ", "it is a text file, not a module: use talorvex.dll from the x64 download"},
        {"an ARM Linux module", kLinux64, linuxFile(64, 183),
         "it is a non-x86 Linux module, and this program is 64-bit: use talorvex.so from the Linux download"},
        {"a processor numbered past 255", kLinux64, linuxFile(64, 0x103),
         "it is a non-x86 Linux module, and this program is 64-bit: use talorvex.so from the Linux download"},
        {"an ELF header cut before its processor", kLinux64, linuxFile(64, 62).substr(0, 19),
         "it is a Linux module cut short (19 of at least 64 bytes): use talorvex.so from the Linux download"},
        {"an ELF header cut before its word size", kLinux64, linuxFile(64, 62).substr(0, 4),
         "it is a Linux module cut short (4 of at least 52 bytes): use talorvex.so from the Linux download"},
        {"a 32-bit ELF header cut at its last byte", kLinux32, linuxFile(32, 3).substr(0, 51),
         "it is a Linux module cut short (51 of at least 52 bytes): use a talorvex.so built for this program"},
        {"a cut Linux module on Windows", kWindows64, linuxFile(64, 62).substr(0, 10),
         "it is a Linux module, and this is the Windows program: use talorvex.dll from the x64 download"},
        {"a cut DLL on Linux", kLinux64, windowsFile(0x8664, true).substr(0, 100),
         "it is a Windows DLL or program, and this is the Linux program: use talorvex.so from the Linux download"},
        {"the 64-bit module for the 32-bit program", kLinux32, linuxFile(64, 62),
         "it is a 64-bit Linux module, and this program is 32-bit: use a talorvex.so built for this program"},
        {"a DLL cut right after its characteristics", kWindows64, windowsFile(0x8664, true).substr(0, 0x80 + 24),
         "it is a Windows DLL cut short (152 of at least 352 bytes): use talorvex.dll from the x64 download"},
        {"a DLL cut inside its characteristics", kWindows64, windowsFile(0x8664, true).substr(0, 0x80 + 23),
         "it is a Windows DLL or program cut short (151 of at least 152 bytes): use talorvex.dll from the x64 "
         "download"},
        {"a PE header without MZ", kWindows64, "XY" + windowsFile(0x8664, true).substr(2),
         "it is neither a Windows DLL nor a Linux module: use talorvex.dll from the x64 download"},
        {"a PE header offset past the file", kWindows64, withField(windowsFile(0x8664, true), 0x3C, 0x01000080, 4),
         "it is a Windows DLL or program cut short (1024 of at least 16777368 bytes): use talorvex.dll from the x64 "
         "download"},
        {"a PE header past what was read, within the file", kWindows64,
         withField(windowsFile(0x8664, true), 0x3C, 0x1000, 4),
         "it is neither a Windows DLL nor a Linux module: use talorvex.dll from the x64 download", 8192},
        {"a PE header past what was read, in a file that just holds it", kWindows64,
         withField(windowsFile(0x8664, true), 0x3C, 0x1000, 4),
         "it is neither a Windows DLL nor a Linux module: use talorvex.dll from the x64 download", 4120},
        // Text: line breaks, tabs and any letter; no other control characters.
        {"text in any letters", kLinux64, "~ caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87\n",
         "it is a text file, not a module: use talorvex.so from the Linux download"},
        {"a control character first", kLinux64, "\x01 a note\n",
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        {"a control character later", kLinux64, "a note \x1f\n",
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        {"a DEL", kLinux64, "a note \x7f\n",
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        {"bytes that are no UTF-8", kLinux64, "a note \xff\n",
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        // Reading stops at 4096 bytes, which may cut the last letter.
        {"a long text cut inside a letter", kLinux64, textEndingIn("\xf0\x9f\x8e"),
         "it is a text file, not a module: use talorvex.so from the Linux download"},
        {"a long text with a bad byte before its end", kLinux64, textEndingIn("\xff\x9f\x8e\xb2"),
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        {"a short text cut inside a letter", kLinux64, "a note \xe2\x82",
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        // Cut short, a module would stop the program when loaded.
        {"a module cut short", kLinux64, linuxModuleEndingAt(64, 9472),
         "it is a Linux module cut short (9471 of at least 9472 bytes): use talorvex.so from the Linux download", 9471},
        {"a whole module", kLinux64, linuxModuleEndingAt(64, 9472), "", 9472},
        {"a 32-bit module cut short", kLinux32, linuxModuleEndingAt(32, 9472),
         "it is a Linux module cut short (5000 of at least 9472 bytes): use a talorvex.so built for this program",
         5000},
        {"a 32-bit whole module", kLinux32, linuxModuleEndingAt(32, 9472), "", 9472},
        // Only a loadable entry's segment is mapped: a processor's own entry
        // (ARM's table of exceptions) past the end is not.
        {"a processor's own entry past the end", kLinux64,
         withField(linuxModuleEndingAt(64, 9472), 64 + 2 * 56, 0x70000001, 4), "", 9472},
        {"headers that name no size", kLinux64,
         [] {
             std::string bytes = linuxModuleEndingAt(64, 9472);
             put(bytes, 54, 0, 2);
             return bytes;
         }(),
         "", 5000},
        {"64-bit headers a byte too small", kLinux64,
         [] {
             std::string bytes = linuxModuleEndingAt(64, 9472);
             put(bytes, 54, 55, 2);
             return bytes;
         }(),
         "", 4000},
        {"32-bit headers a byte too small", kLinux32,
         [] {
             std::string bytes = linuxModuleEndingAt(32, 9472);
             put(bytes, 42, 31, 2);
             return bytes;
         }(),
         "", 4000},
        // Each header field read at its full width: a high byte set in one
        // changes what it says.
        {"64-bit program headers past the file", kLinux64,
         withField(linuxModuleEndingAt(64, 9472), 32, 0x0100000000000040, 8),
         "it is a Linux module cut short (4000 of at least 72057594037928168 bytes): use talorvex.so from the Linux "
         "download",
         4000},
        {"32-bit program headers past the file", kLinux32, withField(linuxModuleEndingAt(32, 9472), 28, 0x01000034, 4),
         "it is a Linux module cut short (4000 of at least 16777364 bytes): use a talorvex.so built for this program",
         4000},
        {"wider program headers", kLinux64, withField(linuxModuleEndingAt(64, 9472), 54, 0x138, 2),
         "it is a Linux module cut short (4000 of at least 4096 bytes): use talorvex.so from the Linux download", 4000},
        {"program headers that end where the reading did", kLinux64,
         linuxModuleEndingAt(64, 9472).substr(0, 64 + 3 * 56),
         "it is a Linux module cut short (4000 of at least 9472 bytes): use talorvex.so from the Linux download", 4000},
        {"a header more than the reading holds", kLinux64,
         withField(linuxModuleEndingAt(64, 9472), 56, 4, 2).substr(0, 64 + 3 * 56), "", 4000},
        {"more program headers than the file holds", kLinux64, withField(linuxModuleEndingAt(64, 9472), 56, 0x103, 2),
         "it is a Linux module cut short (4000 of at least 14568 bytes): use talorvex.so from the Linux download",
         4000},
        {"a segment far out", kLinux64, withField(linuxModuleEndingAt(64, 9472), 64 + 56 + 8, 0x0100000000002000, 8),
         "it is a Linux module cut short (9471 of at least 72057594037937392 bytes): use talorvex.so from the Linux "
         "download",
         9471},
        {"a segment far out, 32-bit", kLinux32, withField(linuxModuleEndingAt(32, 9472), 52 + 32 + 4, 0x01002000, 4),
         "it is a Linux module cut short (9471 of at least 16786672 bytes): use a talorvex.so built for this program",
         9471},
        {"a large segment", kLinux64, withField(linuxModuleEndingAt(64, 9472), 64 + 56 + 32, 0x0100000000001500, 8),
         "it is a Linux module cut short (9471 of at least 72057594037941520 bytes): use talorvex.so from the Linux "
         "download",
         9471},
        {"a large segment, 32-bit", kLinux32, withField(linuxModuleEndingAt(32, 9472), 52 + 32 + 16, 0x01001500, 4),
         "it is a Linux module cut short (9471 of at least 16790800 bytes): use a talorvex.so built for this program",
         9471},
        // An end past the largest number is the largest number, not a wrap
        // to a small one that the file would seem to reach.
        {"a segment ending past every size", kLinux64,
         withField(withField(linuxModuleEndingAt(64, 9472), 64 + 56 + 8, 0xFFFFFFFFFFFFF000, 8), 64 + 56 + 32, 0x2000,
                   8),
         "it is a Linux module cut short (9471 of at least 18446744073709551615 bytes): use talorvex.so from the Linux "
         "download",
         9471},
        // The largest end counts, whichever entry gives it.
        {"a segment listed first that ends last", kLinux64,
         withField(linuxModuleEndingAt(64, 9472), 64 + 32, 0x3000, 8),
         "it is a Linux module cut short (10000 of at least 12288 bytes): use talorvex.so from the Linux download",
         10000},
        // Each table's size read at its full width.
        {"many wide program headers", kLinux64,
         withField(withField(linuxModuleEndingAt(64, 9472), 54, 0x138, 2), 56, 16, 2),
         "it is a Linux module cut short (4000 of at least 5056 bytes): use talorvex.so from the Linux download", 4000},
        {"hundreds of wide section headers", kLinux64,
         withField(withField(linuxModuleEndingAt(64, 9472), 58, 0x140, 2), 60, 0x10A, 2),
         "it is a Linux module cut short (117951 of at least 117952 bytes): use talorvex.so from the Linux download",
         117951},
        {"section headers past 4 GiB", kLinux64,
         withField(withField(withField(linuxModuleEndingAt(64, 9472), 58, 64, 2), 60, 10, 2), 40, 0x100008040, 8),
         "it is a Linux module cut short (33472 of at least 4295000768 bytes): use talorvex.so from the Linux download",
         33472},
        {"section headers past 2^56", kLinux64,
         withField(withField(withField(linuxModuleEndingAt(64, 9472), 58, 64, 2), 60, 10, 2), 40, 0x0100000000008040,
                   8),
         "it is a Linux module cut short (33472 of at least 72057594037961408 bytes): use talorvex.so from the Linux "
         "download",
         33472},
        // The processor's flags follow the 32-bit offset.
        {"32-bit section headers far out", kLinux32,
         withField(
             withField(withField(withField(linuxModuleEndingAt(32, 9472), 46, 40, 2), 48, 10, 2), 32, 0x01008040, 4),
             36, 5, 4),
         "it is a Linux module cut short (33232 of at least 16810448 bytes): use a talorvex.so built for this program",
         33232},
        // No table, wherever its offset points and whatever its entries'
        // size: nothing of the file is needed for it.
        {"no header tables", kLinux64,
         withField(withField(withField(withField(linuxFile(64, 62), 32, 0x10000, 8), 54, 56, 2), 40, 0x10000, 8), 58,
                   64, 2),
         ""},
        // A header cut short says nothing of the tables yet.
        {"a 32-bit module cut inside its header", kLinux32, linuxModuleEndingAt(32, 9472).substr(0, 51),
         "it is a Linux module cut short (51 of at least 52 bytes): use a talorvex.so built for this program"},
        // The section headers, which a linker writes last, end a whole file.
        {"section headers cut short", kLinux64,
         withField(withField(linuxModuleEndingAt(64, 9472), 58, 64, 2), 60, 10, 2),
         "it is a Linux module cut short (33471 of at least 33472 bytes): use talorvex.so from the Linux download",
         33471},
        {"section headers whole", kLinux64, withField(withField(linuxModuleEndingAt(64, 9472), 58, 64, 2), 60, 10, 2),
         "", 33472},
        {"32-bit section headers cut short", kLinux32,
         withField(withField(linuxModuleEndingAt(32, 9472), 46, 40, 2), 48, 10, 2),
         "it is a Linux module cut short (33231 of at least 33232 bytes): use a talorvex.so built for this program",
         33231},
        // A DLL's sections: where the table is (after the optional header)
        // and where each one's data ends.
        {"a DLL whose last section's data is cut", kWindows64, dllWithSectionDataTo(0x26A00),
         "it is a Windows DLL cut short (158207 of at least 158208 bytes): use talorvex.dll from the x64 download",
         158207},
        {"a DLL whose sections are whole", kWindows64, dllWithSectionDataTo(0x26A00), "", 158208},
        {"what follows the table of sections is no section", kWindows64,
         withField(withField(dllWithSectionDataTo(0x26A00), 592 + 20, 0x100000, 4), 592 + 16, 0x100, 4), "", 158208},
        {"a DLL read to the end of its table of sections", kWindows64, dllWithSectionDataTo(0x26A00).substr(0, 592),
         "it is a Windows DLL cut short (158207 of at least 158208 bytes): use talorvex.dll from the x64 download",
         158207},
        // A section's place and size each read at their full width (the
        // place of its relocations follows).
        {"a large section far out", kWindows64,
         withField(
             withField(withField(dllWithSectionDataTo(0x26A00), 432 + 20, 0x01000401, 4), 432 + 16, 0x01000000, 4),
             432 + 24, 7, 4),
         "it is a Windows DLL cut short (158208 of at least 33555457 bytes): use talorvex.dll from the x64 download",
         158208},
        // A table of sections longer than what was read tells nothing of
        // their data, not even of the entries that were read.
        {"a table of sections past what was read", kWindows64,
         withField(withField(withField(withField(windowsFile(0x8664, true), 0x86, 0x105, 2), 0x94, 0x1F0, 2), 648 + 20,
                             0x100000, 4),
                   648 + 16, 0x1000, 4)
             .substr(0, 800),
         "", 20000},
        // A file that grew between being measured and read is judged by
        // the size measured.
        {"a DLL without sections, measured before it grew", kWindows64,
         withField(withField(windowsFile(0x8664, true), 0x86, 0, 2), 0x94, 0xF0, 2).substr(0, 200),
         "it is a Windows DLL cut short (100 of at least 152 bytes): use talorvex.dll from the x64 download", 100},
        {"a DLL without sections, cut inside its optional header", kWindows64,
         withField(withField(windowsFile(0x8664, true), 0x86, 0, 2), 0x94, 0xF0, 2).substr(0, 200), ""},
        // The number of sections and the optional header's size, each read
        // at its full width (the field after the number is the time).
        {"many sections after a long optional header", kWindows64,
         withField(withField(withField(windowsFile(0x8664, true), 0x86, 0x105, 2), 0x88, 1, 1), 0x94, 0x1F0, 2)
             .substr(0, 800),
         "it is a Windows DLL cut short (800 of at least 11088 bytes): use talorvex.dll from the x64 download"},
        {"an MZ file whose PE header is not there", kWindows64, withField(windowsFile(0x8664, true), 0x80, 0x4551, 4),
         "it is neither a Windows DLL nor a Linux module: use talorvex.dll from the x64 download"},
        {"an MZ file whose PE header is not there, on Linux", kLinux64,
         withField(windowsFile(0x8664, true), 0x80, 0x4551, 4),
         "it is neither a Windows DLL nor a Linux module: use talorvex.so from the Linux download"},
        {"a DLL cut inside its table of sections", kWindows64, windowsFile(0x8664, true).substr(0, 300),
         "it is a Windows DLL cut short (300 of at least 352 bytes): use talorvex.dll from the x64 download"},
        // What the loader should have: no sentence, the loader decides.
        {"the x64 DLL", kWindows64, windowsFile(0x8664, true), ""},
        {"the x86 DLL", kWindows32, windowsFile(0x14C, true), ""},
        {"the Linux module", kLinux64, linuxFile(64, 62), ""},
    };
    for (const Case& c : cases) {
        const FileStart file{c.start, c.size != 0 ? c.size : c.start.size()};
        EXPECT_EQ(moduleFileProblem(file, c.program), c.problem) << c.what;
    }
    EXPECT_EQ(moduleFileProblem(FileStart{"", 0, true}, kLinux64),
              "it is a folder, not a module: use talorvex.so from the Linux download");
}

// The module this build made, cut at each length a broken download could
// leave, from its format's magic on: each is named as cut short, with the
// download to take; once its headers are there, the bytes a whole one has
// are the file's own size.
TEST(ModuleFileTest, TheBuiltModuleCutAtAnyLengthIsNamedAsCutShort) {
    const std::string module = testing::readFile(TALORVEX_MODULE_PATH);
    ASSERT_GT(module.size(), 8192u);
    const std::string name = thisProgram().system == ModuleSystem::Linux ? "Linux module" : "Windows DLL";
    const std::size_t lengths[] = {4,
                                   10,
                                   18,
                                   19,
                                   20,
                                   40,
                                   51,
                                   52,
                                   63,
                                   64,
                                   65,
                                   100,
                                   151,
                                   152,
                                   300,
                                   1000,
                                   4095,
                                   4096,
                                   4097,
                                   9000,
                                   65536,
                                   module.size() / 2,
                                   module.size() - 1};
    for (const std::size_t length : lengths) {
        if (length >= module.size()) {
            continue;  // a build small enough has no such cut
        }
        const std::string cut = module.substr(0, length);
        const std::string problem =
            moduleFileProblem(FileStart{cut.substr(0, kModuleHeaderBytes), cut.size()}, thisProgram());
        const std::string counted = " cut short (" + std::to_string(length) + " of at least ";
        EXPECT_TRUE(problem.starts_with("it is a " + name) && problem.find(counted) != std::string::npos &&
                    problem.find("): use ") != std::string::npos &&
                    problem.find("talorvex.", problem.find("): use ")) != std::string::npos)
            << length << ": " << problem;
        if (length >= 1000) {
            EXPECT_NE(problem.find(counted + std::to_string(module.size()) + " bytes)"), std::string::npos)
                << length << ": " << problem;
        }
    }
    EXPECT_EQ(moduleFileProblem(FileStart{module.substr(0, kModuleHeaderBytes), module.size()}, thisProgram()), "");
}

}  // namespace
}  // namespace talorvex::host
