// The least a Qt Widgets program does to show one empty window: the yardstick for Setup's start.
#include "probe_clock.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(480, 640);
    window.show();
    window.repaint();
    QApplication::processEvents();
    ReportWindowShown();
    return 0;
}
