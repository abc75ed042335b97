#include "host/module_loader.h"

#include "host/platform.h"

namespace talorvex::host {

namespace {

template <class Function>
bool resolve(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(findSymbol(library, name));
    return slot != nullptr;
}

}  // namespace

std::string loaderReason(std::string reason, const std::string& path) {
    if (reason.starts_with(path + ": ")) {
        reason.erase(0, path.size() + 2);
    }
    // Past each name filled in: a path may hold "%1" itself.
    for (std::size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + path.size())) {
        reason.replace(at, 2, path);
    }
    return reason;
}

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string& error) {
    // A file that is no module for this program, or one cut short, is named
    // as such; one that cannot be read is left to the loader, which says why.
    if (const auto start = readFileStart(path, kModuleHeaderBytes)) {
        if (const std::string problem = moduleFileProblem(*start, thisProgram()); !problem.empty()) {
            error = "cannot load the module " + path + ": " + problem;
            return nullptr;
        }
    }
    void* library = openLibrary(path);
    if (library == nullptr) {
        error = "cannot load the module " + path + ": " + loaderReason(lastLibraryError(), path);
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
