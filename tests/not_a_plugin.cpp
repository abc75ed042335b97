// A library that loads but is no plug-in: it exports none of the entry
// points a host looks for.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int notAPlugin() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int notAPlugin() { return 0; }
#endif
