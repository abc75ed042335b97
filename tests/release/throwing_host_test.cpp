// A C++ client whose send function throws, loading the module as users
// download it. The exception unwinds from the client's code into the
// module, which stops it there as it stops its own: the client carries on
// with the module's answer, and the module answers the next message.
// A plain program (the release build has no GoogleTest): exit 0 when all
// holds, else the first failure on standard error.
//   throwing_host_test MODULE
#include <cstdio>
#include <stdexcept>
#include <string>

#include "host/client_table.h"
#include "host/module_loader.h"
#include "protocol/host_protocol.h"

namespace {

using namespace talorvex;
using namespace talorvex::host;

class ThrowingServices final : public ClientServices {
public:
    int sends = 0;

    void log(const std::string&, int, const std::string&, std::uint64_t) override {}
    unsigned int sendPrivate(std::uint64_t, const std::string&, std::uint16_t) override { return refuse(); }
    unsigned int sendChannel(std::uint64_t, const std::string&, std::uint64_t) override { return refuse(); }
    unsigned int sendServer(std::uint64_t, const std::string&) override { return refuse(); }
    unsigned int ownClientId(std::uint64_t, std::uint16_t& id) override {
        id = 1;
        return 0;
    }

private:
    unsigned int refuse() {
        ++sends;
        throw std::runtime_error("the client's own failure");
    }
};

int fail(const std::string& what) {
    std::fprintf(stderr, "throwing host: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: throwing_host_test MODULE");
    }
    std::string error;
    const auto module = LoadedModule::open(argv[1], error);
    if (!module) {
        return fail(error);
    }
    const PluginExports& exports = module->exports();
    ThrowingServices services;
    exports.setFunctionPointers(makeClientTable(services));
    exports.init();
    // Two commands: the throw ends the message's handling at the first.
    if (exports.onTextMessageEvent(1, kTargetChannel, 0, 2, "alice", "alice-id", "(1d6)(2d6)", 0) != 0) {
        return fail("the module's answer was not 0");
    }
    if (services.sends != 1) {
        return fail("the module sent " + std::to_string(services.sends) + " replies, not 1");
    }
    if (exports.onTextMessageEvent(1, kTargetServer, 0, 2, "alice", "alice-id", "(1d20)", 0) != 0 ||
        services.sends != 2) {
        return fail("the module did not answer the next message");
    }
    exports.shutdown();
    std::puts("the client's exceptions stop in the module; the client carries on");
    return 0;
}
