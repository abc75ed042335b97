#include "chat/module_loader.h"

#include <dlfcn.h>

namespace talorvex::chat {

namespace {

template <class Function>
bool resolve(void* handle, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(handle, name));
    return slot != nullptr;
}

}  // namespace

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot load the module " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
    std::unique_ptr<LoadedModule> module(new LoadedModule(handle));
    PluginExports& e = module->exports_;
    const char* missing = nullptr;
#define TALORVEX_REQUIRE(field, symbol) \
    if (missing == nullptr && !resolve(handle, #symbol, e.field)) missing = #symbol
    TALORVEX_REQUIRE(name, ts3plugin_name);
    TALORVEX_REQUIRE(version, ts3plugin_version);
    TALORVEX_REQUIRE(apiVersion, ts3plugin_apiVersion);
    TALORVEX_REQUIRE(author, ts3plugin_author);
    TALORVEX_REQUIRE(description, ts3plugin_description);
    TALORVEX_REQUIRE(setFunctionPointers, ts3plugin_setFunctionPointers);
    TALORVEX_REQUIRE(init, ts3plugin_init);
    TALORVEX_REQUIRE(shutdown, ts3plugin_shutdown);
    TALORVEX_REQUIRE(offersConfigure, ts3plugin_offersConfigure);
    TALORVEX_REQUIRE(configure, ts3plugin_configure);
    TALORVEX_REQUIRE(commandKeyword, ts3plugin_commandKeyword);
    TALORVEX_REQUIRE(onConnectStatusChangeEvent, ts3plugin_onConnectStatusChangeEvent);
    TALORVEX_REQUIRE(onTextMessageEvent, ts3plugin_onTextMessageEvent);
#undef TALORVEX_REQUIRE
    if (missing != nullptr) {
        error = "the module " + path + " does not export " + missing;
        return nullptr;  // the destructor closes the library
    }
    return module;
}

LoadedModule::~LoadedModule() { dlclose(handle_); }

}  // namespace talorvex::chat
