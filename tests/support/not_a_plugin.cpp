// A library that loads but is no plug-in: it exports none of the entry
// points a host looks for.
#if defined(_WIN32)
#define TALORVEX_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TALORVEX_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TALORVEX_TEST_EXPORT int notAPlugin();

int notAPlugin() { return 0; }
