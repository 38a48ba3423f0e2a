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
    // An exit status keeps only 8 bits: report failure as 1, never a count.
    return failures > 0 ? 1 : 0;
}
