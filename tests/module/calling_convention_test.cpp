// On 32-bit x86 a client calls every export with the platform's default C
// calling convention: it pushes the arguments, calls, and removes them
// itself. An export built with a convention in which the callee removes
// them (__stdcall) removes them a second time, and the client loses its
// stack on the first call. The module's own list of exports cannot catch
// that, since a convention written into it changes the module and its
// loaders alike: here every export is called through a few instructions of
// our own, with the arguments a client passes declared below, and the stack
// pointer is compared before and after.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/client_table.h"
#include "host/platform.h"
#include "host/stdout_redirect.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/recording_services.h"

namespace talorvex::host {
namespace {

static_assert(sizeof(void*) == 4, "built only for 32-bit x86");

// Calls function with the given argument words pushed as a caller of the
// default C convention does (the first word at the lowest address, the
// stack 16-byte aligned at the call), removes them again, and returns how
// far the stack pointer then stands from where it stood before the pushes:
// 0 for a callee of that convention. The function's result (eax) goes to
// *result.
__attribute__((naked)) std::int32_t callMeasuringStack(const void* /*function*/, const std::uint32_t* /*words*/,
                                                       std::uint32_t /*count*/, std::uint32_t* /*result*/) {
    asm(R"(
        pushl %ebp
        movl %esp, %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl 12(%ebp), %esi
        movl 16(%ebp), %ecx
        leal 0(,%ecx,4), %edx
        movl %esp, %eax
        subl %edx, %eax
        andl $-16, %eax
        addl %edx, %eax
        movl %eax, %esp
        movl %esp, %edi
    1:  testl %ecx, %ecx
        jz 2f
        decl %ecx
        pushl (%esi,%ecx,4)
        jmp 1b
    2:  call *8(%ebp)
        movl 20(%ebp), %edx
        movl %eax, (%edx)
        movl 16(%ebp), %ecx
        leal (%esp,%ecx,4), %esp
        movl %esp, %eax
        subl %edi, %eax
        leal -12(%ebp), %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        ret
    )");
}

// The argument words of one call, as a client lays them out.
class Words {
public:
    Words& u64(std::uint64_t value) {
        words_.push_back(static_cast<std::uint32_t>(value));
        words_.push_back(static_cast<std::uint32_t>(value >> 32));
        return *this;
    }
    Words& u32(std::uint32_t value) {
        words_.push_back(value);
        return *this;
    }
    Words& text(const char* value) { return u32(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value))); }
    // A structure passed by value occupies its size in words, in order.
    template <class Struct>
    Words& byValue(const Struct& value) {
        static_assert(sizeof(Struct) % 4 == 0);
        const std::size_t at = words_.size();
        words_.resize(at + sizeof(Struct) / 4);
        std::memcpy(words_.data() + at, &value, sizeof(Struct));
        return *this;
    }
    const std::vector<std::uint32_t>& all() const { return words_; }

private:
    std::vector<std::uint32_t> words_;
};

TEST(CallingConventionTest, EveryExportLeavesTheCallersStackAsItWas) {
    void* library = openLibrary(TALORVEX_MODULE_PATH);
    ASSERT_NE(library, nullptr) << lastLibraryError();
    std::string error;
    const std::string tracePath = testing::ownTempFile("trace.txt");
    auto capture = StdoutRedirect::toFile(tracePath, error);
    ASSERT_TRUE(capture) << error;

    testing::RecordingServices services;
    const HostFunctions table = makeClientTable(services);
    // Both halves of the connection's id matter: a word out of place shows.
    const std::uint64_t connection = 0x0000000500000003u;
    struct Call {
        const char* name;
        Words arguments;
    };
    // In the order a client calls them. After newStatus a client passes an
    // error number, which the module does not declare.
    const Call calls[] = {
        {"ts3plugin_name", {}},
        {"ts3plugin_version", {}},
        {"ts3plugin_apiVersion", {}},
        {"ts3plugin_author", {}},
        {"ts3plugin_description", {}},
        {"ts3plugin_commandKeyword", {}},
        {"ts3plugin_offersConfigure", {}},
        {"ts3plugin_configure", Words().u32(0).u32(0)},
        {"ts3plugin_setFunctionPointers", Words().byValue(table)},
        {"ts3plugin_init", {}},
        {"ts3plugin_onConnectStatusChangeEvent", Words().u64(connection).u32(4).u32(0)},
        {"ts3plugin_onTextMessageEvent",
         Words().u64(connection).u32(2).u32(0).u32(5).text("bob").text("uid").text("(1d1+2)").u32(0)},
        {"ts3plugin_shutdown", {}},
    };
    std::vector<std::uint32_t> results;
    std::vector<std::string> stackFaults;
    for (const Call& call : calls) {
        const void* function = findSymbol(library, call.name);
        ASSERT_NE(function, nullptr) << call.name;
        std::uint32_t result = 0xdeadbeef;
        const std::vector<std::uint32_t>& words = call.arguments.all();
        const std::int32_t drift =
            callMeasuringStack(function, words.data(), static_cast<std::uint32_t>(words.size()), &result);
        if (drift != 0) {
            stackFaults.push_back(std::string(call.name) + " moved the stack by " + std::to_string(drift) +
                                  " bytes (its caller's arguments: " + std::to_string(4 * words.size()) + " bytes)");
        }
        results.push_back(result);
    }
    // (Standard output holds the trace until here: failures are told after.)
    capture->restore();
    closeLibrary(library);
    std::remove(tracePath.c_str());
    EXPECT_EQ(stackFaults, std::vector<std::string>{});

    // The calls did their work with the arguments where a client puts them.
    EXPECT_EQ(results[2], 7u) << "apiVersion";
    EXPECT_EQ(results[11], 0u) << "onTextMessageEvent";
    const std::vector<testing::ServiceCall> expected{
        {"ownId", connection, "", 0},
        {"private", connection, "This is your private dice rolling area.", testing::RecordingServices::kOwnId},
        {"channel", connection, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1 + 2 = 3", 5},
    };
    EXPECT_EQ(services.calls, expected);
}

}  // namespace
}  // namespace talorvex::host
