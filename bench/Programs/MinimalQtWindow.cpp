// minimal-qt-window: the least a Qt Widgets program does to show a window, the yardstick of the app's
// start. Runs until it is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1440, 900);
    window.show();
    return QApplication::exec();
}
