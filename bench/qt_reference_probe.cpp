// The fair yardstick for Setup's start: a plain Qt Widgets program that reads the same
// settings.ini with SimpleIni and shows the same rows, five lines each, in a list of the size of
// Setup's, in a window of Setup's size.
#include "common/simple_ini.h"
#include "probe_clock.h"

#include <QApplication>
#include <QListWidget>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Reads the whole settings file into memory, parses it, builds one list row per task and only then
// shows and paints the window, so loading and row building both count in the time reported at the
// end. The event loop is never entered: pending events are handled once and the program ends.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* home = std::getenv("TIDEWAKE_HOME");
    std::ifstream file(std::string(home ? home : ".") + "/settings.ini", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // UTF-8 storage, multiple keys and multi-line values are off, as in the programs' own INI
    // objects, so the parsing work is comparable.
    CSimpleIniW ini(false, false, false);
    ini.LoadData(bytes.data(), bytes.size());

    QWidget window;
    window.resize(480, 640);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 32, 0, 40);
    auto* list = new QListWidget(&window);
    layout->addWidget(list);
    // An absent count reads as "0" and gives an empty list.
    const long count = std::atol(
        QString::fromUtf16(ini.GetValue(u"Settings", u"NumberOfTimes", u"0")).toUtf8().constData());
    const auto value = [&](const std::u16string& section, const char16_t* key) {
        return QString::fromUtf16(ini.GetValue(section.c_str(), key, u""));
    };
    static const char* const Days[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    for (long i = 0; i < count; ++i) {
        const std::u16string section = QString::number(i).toStdU16String();
        QString days;
        for (int d = 0; d < 7; ++d)
            if (value(section, QString::number(d).toStdU16String().c_str()) == u"1")
                days += QString::fromLatin1(Days[d]) + u' ';
        // The single arg call fills all places in one pass, so a "%1" inside a value stays text.
        // The path keeps only its last part: "\Program Files\Tools\task7.exe" shows as
        // "task7.exe".
        auto* row = new QListWidgetItem(
            QStringLiteral("Time: %1:%2\nPeriod: %3 min\nRepetition: %4\nDays: %5\nProgramm: %6")
                .arg(value(section, u"Hour"), value(section, u"Minute"), value(section, u"Period"),
                     value(section, u"Repetition"), days,
                     value(section, u"Path").section(u'\\', -1)));
        row->setSizeHint(QSize(480, 150));
        // The list takes ownership of the row here.
        list->addItem(row);
    }
    window.show();
    // Paints at once instead of leaving it to a later event, so the reported time includes drawing
    // the rows.
    window.repaint();
    QApplication::processEvents();
    ReportWindowShown();
    return 0;
}
