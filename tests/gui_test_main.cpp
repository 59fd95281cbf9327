// What every test of windows shares: tests run without a display, in English.

#include <cstdlib>

// fontconfig keeps a little memory for the life of the process when Qt first loads its fonts; it
// is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Set before any test makes the application object; a run under ctest sets it as well.
const bool Offscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The screens show their built-in English whatever the locale of the run: Setup would take the
// shipped language of the user's locale, and Qt its translations. A test of languages sets its
// own locale.
const bool English =
    (unsetenv("LC_ALL"), unsetenv("LC_MESSAGES"), setenv("LANG", "C.UTF-8", 1), true);

} // namespace
