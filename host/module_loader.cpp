#include "host/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace talorvex::host {

namespace {

#if defined(_WIN32)

void* openLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }

void* findSymbol(void* library, const char* name) {
    // The exports are plain C functions; their addresses are converted back
    // to their own types by the caller.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string lastError() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

#else

void* openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

std::string lastError() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

#endif

template <class Function>
bool resolve(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(findSymbol(library, name));
    return slot != nullptr;
}

}  // namespace

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string& error) {
    void* library = openLibrary(path);
    if (library == nullptr) {
        error = "cannot load the module " + path + ": " + lastError();
        return nullptr;
    }
    std::unique_ptr<LoadedModule> module(new LoadedModule(library));
    PluginExports& exports = module->exports_;
    const char* missing = nullptr;
#define TALORVEX_RESOLVE_EXPORT(result, name, parameters)                            \
    if (missing == nullptr && !resolve(library, "ts3plugin_" #name, exports.name)) { \
        missing = "ts3plugin_" #name;                                                \
    }
    TALORVEX_PLUGIN_EXPORTS(TALORVEX_RESOLVE_EXPORT)
#undef TALORVEX_RESOLVE_EXPORT
    if (missing != nullptr) {
        error = "the module " + path + " does not export " + missing;
        return nullptr;  // the destructor closes the library
    }
    return module;
}

LoadedModule::~LoadedModule() { closeLibrary(handle_); }

}  // namespace talorvex::host
