#include <QApplication>
#include <QLabel>

// Placeholder start-up until the application shell lands.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kelbrin"));
    label.show();
    return app.exec();
}
