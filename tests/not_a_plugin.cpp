// A library that loads but is no plug-in: it exports none of the entry
// points a host looks for.
extern "C" __attribute__((visibility("default"))) int notAPlugin() { return 0; }
