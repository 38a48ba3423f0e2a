// The baseline of the start benchmark: a bare Qt widgets window of the
// reader's size, filled with one flat colour, and nothing else. The time from
// its launch to its first frame on screen is what any Qt application pays.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    window.setPalette(palette);
    window.resize(1024, 768);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.show();
    return app.exec();
}
