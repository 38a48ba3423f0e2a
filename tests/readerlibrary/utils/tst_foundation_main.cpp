#include <QCoreApplication>
#include <QtTest>

#include "FoundationTestRegistry.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const auto& make : FoundationTestRegistry::all()) {
        auto test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
