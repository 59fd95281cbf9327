// What every test of windows shares: tests run without a display.

#include <cstdlib>

// fontconfig keeps a little memory for the life of the process when Qt first loads its fonts; it
// is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Set before any test makes the application object; a run under ctest sets it as well.
const bool Offscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

} // namespace
