// Leak-checker suppressions for Qt test binaries: Qt's offscreen platform
// plug-in never frees its screens. Our own leaks stay reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }
