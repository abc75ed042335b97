// Marks the functions the host looks up by name: C linkage, the platform's
// default C calling convention, and visible from outside the module. All
// other symbols are built hidden.
#pragma once

#if defined(_WIN32)
#define TALORVEX_EXPORT extern "C" __declspec(dllexport)
#else
#define TALORVEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif
