#include <QtTest>
class TestLibraryRoad : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestLibraryRoad)
#include "tst_libraryroad.moc"
