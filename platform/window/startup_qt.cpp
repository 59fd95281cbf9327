// Qt's start-up for the windowing layer: the application object, made on first use, with the
// program's font, the layer's classes and Qt's own words in the user's language; reading the
// host's font configuration on a second core; and the filter that keeps Qt's idle chatter off
// standard error.
//
// Not implemented: Qt's own command-line options (the application object sees only the program's
// name), and more than one application object in a process's life.

#include "window_internal.h"

#include "core/second_thread.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <future>

namespace {

// The size of the programs' text on the handheld's screen.
constexpr int ProgramFontPixels = 15;

// The name the desktop knows the program by: its command, its desktop entry
// (tidewake-setup.desktop) and so the window's class on X11 and its app id on Wayland, by which a
// dock puts the window with its menu entry and icon.
constexpr char DesktopName[] = "tidewake-setup";

// QApplication keeps references to these for its whole life. The first word gives the X11 window
// class's instance name.
int ProgramArgc = 1;
char ProgramName[] = "tidewake-setup";
char* ProgramArgv[] = {ProgramName, nullptr};

// Qt's offscreen platform says on every screen that it cannot tell a window manager the screen's
// fixed size; there is no window manager to tell.
QtMessageHandler QtHandler = nullptr;
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints"))) return;
    if (QtHandler) QtHandler(type, context, text);
}

// Reading the host's font configuration takes milliseconds that the first text measured would
// wait for. A second core reads it while the toolkit starts and the program reads its files.
// Qt, asked for a font before the reading is done, would read the whole configuration a second
// time, so whatever measures text first waits for it (AwaitFontConfig). A program that ends
// sooner waits for it at its exit.
std::future<void> FontConfigLoad;
bool FontConfigStarted = false;

void StartFontConfigLoad() {
    FontConfigStarted = true;
    FontConfigLoad = StartOnSecondThread([] { FcInit(); });
    std::atexit(AwaitFontConfig);
}

// Qt's translation of its own words in use, or null.
QTranslator* ToolkitTranslator = nullptr;

} // namespace

void LoadToolkitTranslations() {
    if (ToolkitTranslator) {
        QCoreApplication::removeTranslator(ToolkitTranslator);
        delete ToolkitTranslator;
        ToolkitTranslator = nullptr;
    }
    // The same locale as the program's own texts follow, whatever else Qt would read.
    WCHAR name[LOCALE_NAME_MAX_LENGTH];
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) && *name) {
        auto* translator = new QTranslator;
        if (translator->load(QLocale(ToQString(name)), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator))
            ToolkitTranslator = translator;
        else
            delete translator;
    }
    // Qt's translation for a right-to-left locale (Hebrew, Arabic) would mirror every screen,
    // though the program's texts, in English there, run left to right: the screens are laid out
    // for their texts, so the direction is set, and no translation loaded later changes it.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void AwaitFontConfig() {
    if (FontConfigLoad.valid()) FontConfigLoad.get();
}

void EnsureApplication() {
    if (QApplication::instance()) return;
    if (!FontConfigStarted) StartFontConfigLoad();
    QtHandler = qInstallMessageHandler(FilterQtMessages);
    new QApplication(ProgramArgc, ProgramArgv);
    QApplication::setApplicationName(QString::fromLatin1(DesktopName));
    QApplication::setDesktopFileName(QString::fromLatin1(DesktopName));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(ProgramFontPixels);
    QApplication::setFont(font);
    FollowDesktopPalette();
    LoadToolkitTranslations();
    RegisterLayerClasses();
    InstallWindowMessageBox();
}
