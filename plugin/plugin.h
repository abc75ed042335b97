// The module's face to the host: the 13 functions it looks up by name.
#pragma once

#include "plugin/export.h"
#include "plugin/export_list.h"

#define TALORVEX_DECLARE_EXPORT(result, name, parameters) TALORVEX_EXPORT result ts3plugin_##name parameters;
TALORVEX_PLUGIN_EXPORTS(TALORVEX_DECLARE_EXPORT)
#undef TALORVEX_DECLARE_EXPORT
