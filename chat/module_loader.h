// Loads a module and finds its 13 exported functions, as a client does.
#pragma once

#include <memory>
#include <string>

#include "plugin/plugin.h"

namespace talorvex::chat {

struct PluginExports {
    decltype(&ts3plugin_name) name = nullptr;
    decltype(&ts3plugin_version) version = nullptr;
    decltype(&ts3plugin_apiVersion) apiVersion = nullptr;
    decltype(&ts3plugin_author) author = nullptr;
    decltype(&ts3plugin_description) description = nullptr;
    decltype(&ts3plugin_setFunctionPointers) setFunctionPointers = nullptr;
    decltype(&ts3plugin_init) init = nullptr;
    decltype(&ts3plugin_shutdown) shutdown = nullptr;
    decltype(&ts3plugin_offersConfigure) offersConfigure = nullptr;
    decltype(&ts3plugin_configure) configure = nullptr;
    decltype(&ts3plugin_commandKeyword) commandKeyword = nullptr;
    decltype(&ts3plugin_onConnectStatusChangeEvent) onConnectStatusChangeEvent = nullptr;
    decltype(&ts3plugin_onTextMessageEvent) onTextMessageEvent = nullptr;
};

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

}  // namespace talorvex::chat
