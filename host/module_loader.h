// Loads a module and finds its 13 exported functions, as a client does. The
// terminal host, the end-to-end test and the benchmarks all load it here.
#pragma once

#include <memory>
#include <string>

#include "plugin/export_list.h"

namespace talorvex::host {

// One pointer per entry point, named as in the list of entry points.
struct PluginExports {
#define TALORVEX_EXPORT_POINTER(result, name, parameters) result(*name) parameters = nullptr;
    TALORVEX_PLUGIN_EXPORTS(TALORVEX_EXPORT_POINTER)
#undef TALORVEX_EXPORT_POINTER
};

// The system loader's reason for refusing path, worded for a message that
// names the file already: Linux's begins with the file's name, which is
// dropped; Windows' names it as "%1", which is filled in.
std::string loaderReason(std::string reason, const std::string& path);

class LoadedModule {
public:
    // Null, with the reason in error, when the file cannot be loaded or
    // lacks an export; nothing stays loaded then.
    static std::unique_ptr<LoadedModule> open(const std::string& path, std::string& error);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const PluginExports& exports() const { return exports_; }

private:
    explicit LoadedModule(void* handle) : handle_(handle) {}

    void* handle_;
    PluginExports exports_;
};

}  // namespace talorvex::host
