// The start-up code of a windowed program: WinMain gets the program's instance, the words after
// the program's name joined into one command line, and SW_SHOW.

#include "window/window.h"

#include <csignal>

int main(int argc, char** argv) {
    // Process-wide, once: a host program that leaves before reading what it is given must not
    // end this process (RunHostProgram's pipes, on whichever thread).
    signal(SIGPIPE, SIG_IGN);
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += u' ';
        commandLine += Utf8ToWide(argv[i]);
    }
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOW);
}
