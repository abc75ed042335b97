/* The module's identity as plain macros, so that the C++ code and the
   Windows version resource (plugin/version.rc) read it from one place. The
   version comes from the build (plugin/version.h.in). */
#pragma once

#include "plugin/version.h"

#define TALORVEX_NAME "Talorvex"
#define TALORVEX_AUTHOR "Quillmarrow"
#define TALORVEX_SUMMARY "This plugin rolls dice for you and anybody else that asks."
#define TALORVEX_RULE "Dice commands are required to begin and end with parentheses.  For example, '(3d6+4)'."
