/* The module's identity as plain macros, so that the C++ code and the
   Windows version resource (plugin/version.rc) read it from one place. */
#pragma once

#define TALORVEX_NAME "Talorvex"
#define TALORVEX_VERSION "1.0.4"
#define TALORVEX_VERSION_NUMBERS 1, 0, 4, 0
#define TALORVEX_AUTHOR "Quillmarrow"
#define TALORVEX_SUMMARY "This plugin rolls dice for you and anybody else that asks."
#define TALORVEX_RULE "Dice commands are required to begin and end with parentheses.  For example, '(3d6+4)'."
