/*
 * Opens a shared library with dlopen and fills a PluginExports table with each function that the
 * TALORVEX_PLUGIN_EXPORTS list names, looked up under its ts3plugin_ prefixed symbol. Lookup stops
 * at the first symbol not found and reports it. Once dlopen succeeds, the LoadedModule owns the
 * handle, so on any later failure its destructor's dlclose unloads the library.
 */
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
    // RTLD_NOW binds the library's undefined symbols at load, so a missing dependency fails here
    // with dlerror's reason rather than at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot load the module " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
    std::unique_ptr<LoadedModule> module(new LoadedModule(handle));
    PluginExports& exports = module->exports_;
    const char* missing = nullptr;
#define TALORVEX_RESOLVE_EXPORT(result, name, parameters)                                   \
    if (missing == nullptr && !resolve(handle, "ts3plugin_" #name, exports.name)) { \
        missing = "ts3plugin_" #name;                                                        \
    }
    TALORVEX_PLUGIN_EXPORTS(TALORVEX_RESOLVE_EXPORT)
#undef TALORVEX_RESOLVE_EXPORT
    if (missing != nullptr) {
        error = "the module " + path + " does not export " + missing;
        return nullptr;  // the destructor closes the library
    }
    return module;
}

LoadedModule::~LoadedModule() { dlclose(handle_); }

}  // namespace talorvex::chat
