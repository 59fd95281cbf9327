// The start-up code of a windowed program: WinMain gets the program's instance, the words after
// the program's name joined into one command line, and SW_SHOW.

#include "window/window.h"

int main(int argc, char** argv) {
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += u' ';
        commandLine += Utf8ToWide(argv[i]);
    }
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOW);
}
