// The stored annotations, the export file and its import: byte-exact export
// of a fixture store (checked again with unzip and Python's json module),
// record names unique across sections, safe file names, nothing exported
// for an issue without marks, import confined to the document's issue,
// exact round trips and the import through the native bridge's "Import".
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <unistd.h>
#include "ReaderTestEnvironment.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "platform/core/Zip.h"
#include "platform/device/NativeBridge.h"
#include "readerlibrary/annExport/AnnImport.h"
#include "readerlibrary/annExport/AnnotationFile.h"
#include "readerlibrary/annExport/AnnotationStore.h"
#include "readerlibrary/annExport/StrokeRecord.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/bxextension/BXExtension.h"
#include "readerlibrary/contentproviderresolver/ContentProviderResolver.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/shell/ReaderServices.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AppPropertiesLoader.h"
#include "readerlibrary/utils/C.h"

// The fixture issue's guid.
#define G_ID "0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5"

namespace {
// Builds a stroke in its stored form: a header list of width, colour and tool, then one list per
// point. Each inner list is wrapped in a QVariant because appending a bare QVariantList would join
// its elements on instead of adding one element. stroke(2, 0xFF, "PEN", {{1, 2}, {3, 4}}) thus has
// three elements, not seven.
QVariantList stroke(double width, qint64 rgb, const QString& tool, const QList<QVariantList>& points) {
    QVariantList r{QVariant(QVariantList{width, rgb, tool})};
    for (const QVariantList& p : points) r.append(QVariant(p));
    return r;
}
// Every label gets the same uid and font family, so tests can tell labels apart only by text,
// place, size, colour and page.
QVariantMap label(const QString& text, double x, double y, double fontSize, bool symbol, qint64 rgb) {
    return {{"uid", "L12"},         {"text", text},       {"x", x},       {"y", y},
            {"fontSize", fontSize}, {"isSymbol", symbol}, {"color", rgb}, {"fontFamily", "Arial"}};
}
// Takes strokes that are already wrapped one by one; tests that build strokes in a loop call it
// directly, the others go through page().
QVariantMap pageWith(const QVariantList& strokes, const QVariantList& labels) {
    return {{"drawingData", strokes}, {"textData", labels}};
}
// (Strokes as a list of records: brace lists of one record would otherwise
// copy the record itself.)
QVariantMap page(const QList<QVariantList>& strokes, const QVariantList& labels) {
    // Wraps each stroke again on its way into the page's list, for the same reason as the points
    // in stroke(): a bare list would be flattened into its header and points.
    QVariantList list;
    for (const QVariantList& s : strokes) list.append(QVariant(s));
    return pageWith(list, labels);
}

// The fixture issue G_ID: two sections with a page 3 each, a page 4 and a
// cleared page 5; and another issue that imports must leave alone.
QVariantMap fixtureIssue() {
    // Page 3 occurs here and in Sport, so its records would clash if they were numbered per
    // section. The values are chosen for their texts: 12.5 and 3.3 are fractions, 1e-7 needs an
    // exponent. Page 5 has its key but an invalid value, and must leave no record in an export.
    QVariantMap news{{"3", page({stroke(10, 0xFFFF00, "HIGHLIGHTER", {{12.5, 40}, {13, 41}, {20, 44}}),
                                 stroke(3.3, 0, "PEN", {{50, 50}, {50, 50}})},
                                {label("hi", 0.5, 0.25, 14.5, false, 0xFF0000)})},
                     {"4", page({stroke(30, 0, "ERASER", {{1e-7, 2}, {5.25, 6}})}, {})},
                     {"5", QVariant()}};
    // The label's values change on a trip through the file, which the round trip test relies on:
    // 0.12345678 has more decimals than are kept, 22.4 is no whole font size, and the symbol flag
    // is set.
    QVariantMap sport{
        {"3", page({stroke(2, 0xCC00FF, "PEN", {{1, 2}, {3, 4}})},
                   {label(QString(QChar(0x2160)), 0.12345678, 0.00000012, 22.4, true, 0x0000FF)})}};
    // A QVariantMap is sorted by key, so News is visited before Sport however the map was filled.
    // The record numbers in the expected file depend on that order.
    return {{"News", news}, {"Sport", sport}};
}

// A document text with "@G" standing for the fixture issue's guid.
QByteArray withG(QByteArray text) { return text.replace("@G", G_ID); }

// Gives empty bytes for a file that cannot be opened, the same as for an empty file, so a caller
// has to check for emptiness before comparing.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the text of the annotation entry, or empty bytes when the archive does not open, holds
// more or less than one entry, or names it differently. Comparing the result with a text known not
// to be empty therefore checks the archive's structure as well.
QByteArray entryOf(const QString& zipPath) {
    ZipReader zip;
    if (!zip.open(zipPath)) return {};
    const auto entries = zip.entries();
    if (entries.size() != 1 || entries.first().name != AnnotationFile::ENTRY_NAME) return {};
    QByteArray bytes;
    zip.readEntry(entries.first().index, &bytes);
    return bytes;
}
}  // namespace

// Each test function, and each data row of one, runs between its own init() and cleanup(), with a
// new temporary folder and newly read stores. No test may count on annotations or files left by
// another.
class TestAnnotationFile : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The reader's storage folder, holding the stores' files and the marker files of issues.
    QString m_storage;
    // Receives the exported files. It lies beside the storage folder, not in it, so tests can list
    // it and find nothing but what an export left there.
    QString m_out;

    // Looked up by name at each use rather than kept in a member, because restart() drops the
    // stores and a pointer from before it must not be used afterwards.
    LocalStore* store() { return LocalStore::named("rzstore"); }
    // Replaces the issue's whole entry and keeps the other issues. The map read from the store is
    // a copy, so the change counts only once it is set again. Nothing is flushed here; tests that
    // need the file up to date call flush() or restart().
    void putIssue(const QString& guid, const QVariantMap& sections) {
        QVariantMap all = store()->value("annotationData").toMap();
        all.insert(guid, sections);
        store()->setValue("annotationData", all);
    }
    // The issue's marker file: the issue is on the device.
    void markOnDevice(const QString& guid) {
        // The marker's name is the guid with ".xml", directly in the storage folder.
        QFile marker(m_storage + "/" + guid + ".xml");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("<manifest/>");
    }
    // The outcome of opening a file with the reader, as the user is told it.
    QString lastAlert() {
        // The cast succeeds only while the recording presenter of the test environment is
        // installed. With another presenter, or before the first alert, the text is empty.
        auto* alerts = dynamic_cast<RecordingAlertPresenter*>(C::alertPresenter());
        return alerts && !alerts->alerts.isEmpty() ? alerts->alerts.last().message : QString();
    }
    // Gives -1 without a recording presenter, so that a test expecting 0 alerts fails instead of
    // passing because nothing was being recorded.
    int alertCount() {
        auto* alerts = dynamic_cast<RecordingAlertPresenter*>(C::alertPresenter());
        return alerts ? int(alerts->alerts.size()) : -1;
    }
    // A restart: the store is read again from its file.
    void restart() {
        // Flushing comes first so that values held only in memory reach the file before the stores
        // are dropped; the next store() then reads them back.
        LocalStore::flushAll();
        LocalStore::resetAllForTests();
    }

private slots:
    // Prepares the state for one test. Assigning the new folder deletes the previous test's
    // folder, which is why cleanup() has already let go of the stores that lived in it.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_storage = m_dir->path() + "/storage";
        m_out = m_dir->path() + "/home";
        // mkpath makes the parents too, so this one call creates both the storage folder and the
        // stores' folder, before the environment is pointed at them.
        QDir().mkpath(m_storage + "/localstores");
        QDir().mkpath(m_out);
        resetReaderTestEnvironment(m_storage, m_dir->path() + "/app");
        LocalStore::resetAllForTests();
        BXExtension::resetForTests();
        ContentProviderResolver::resetForTests();
    }
    // Removes the bridge factory and drops the stores while their folder still exists; the folder
    // itself goes only with the next init() or with the test object.
    void cleanup() {
        NativeBridge::setFactory({});
        LocalStore::resetAllForTests();
    }

    // The rows mark where the format changes: 1e-6 is still written out in decimals, 1e-7 takes an
    // exponent. That exponent has no leading zero, whereas QString::number would give "1e-07".
    void numberTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("one") << 1.0 << "1";
        // A colour channel as the file holds it, a fraction of 255: channel 204 has to become the
        // short "0.8", with no trailing digits from the division.
        QTest::newRow("204/255") << 204 / 255.0 << "0.8";
        QTest::newRow("half") << 12.5 << "12.5";
        QTest::newRow("third") << 1 / 3.0 << "0.3333333333333333";
        QTest::newRow("one millionth") << 1e-6 << "0.000001";
        QTest::newRow("below a millionth") << 1e-7 << "1e-7";
        QTest::newRow("small mantissa") << 1.5e-7 << "1.5e-7";
        QTest::newRow("negative") << -2.25 << "-2.25";
        QTest::newRow("large") << 123456789.0 << "123456789";
    }
    void numberTexts() {
        QFETCH(double, value);
        QFETCH(QString, text);
        // This is the strict check of the two. QCOMPARE compares doubles with a small tolerance,
        // so the next line shows that the text reads back as the value, but not to the last bit.
        QCOMPARE(AnnotationFile::numberText(value), text);
        QCOMPARE(AnnotationFile::numberText(value).toDouble(), value);
    }

    // Compares the entry's bytes with a stored file, so key order, spacing and number texts all
    // count. A deliberate change to the format needs a new expected file.
    void exportIsByteIdenticalToTheFormat() {
        putIssue(G_ID, fixtureIssue());
        const auto r = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        QCOMPARE(r.status, AnnotationFile::ExportResult::Status::Written);
        // The name is the title, a plus sign, the guid, a dot and the extension.
        QCOMPARE(r.path, m_out + "/Morning+" G_ID ".kann");
        const QByteArray expected = readFile(ANNOTATION_TEST_DATA "/expected_export.json");
        // Both readFile() and entryOf() give empty bytes on failure; without this check, a missing
        // expected file and a broken archive would compare as equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(entryOf(r.path), expected);

        // Independent checks: the archive is sound, holds one deflated entry,
        // and its text is the same JSON document for Python.
        QProcess unzip;
        // The -t option makes unzip read the entry and check its CRC; an exit code of 0 means it
        // found no error.
        unzip.start("unzip", {"-t", r.path});
        // Also false when the program could not be started, so a machine without unzip fails here
        // and not with a puzzling exit code.
        QVERIFY(unzip.waitForFinished(10000));
        QCOMPARE(unzip.exitCode(), 0);
        QProcess listing;
        // The verbose listing names the compression method of each entry and ends with the number
        // of files, which gives the three texts looked for below.
        listing.start("unzip", {"-v", r.path});
        QVERIFY(listing.waitForFinished(10000));
        const QString table = QString::fromUtf8(listing.readAllStandardOutput());
        QVERIFY2(table.contains("Defl:") && table.contains("json_data.txt") && table.contains("1 file"),
                 qPrintable(table));
        QProcess python;
        // A failed assert ends Python with a non-zero exit code. The set of names shows the
        // counting: page 3 has two strokes from News and one from Sport, giving 0_3, 1_3 and 2_3;
        // page 4 has 0_4; the cleared page 5 has none.
        python.start("/usr/bin/python3",
                     {"-c",
                      "import json,sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);"
                      "assert z.namelist()==['json_data.txt'];"
                      "a=json.loads(z.read('json_data.txt').decode('utf-8'));b=json.load(open(sys.argv[2],"
                      "encoding='utf-8'));"
                      "assert a==b;assert set(a['drawings'])=={'0_3','1_3','2_3','0_4'};print('ok')",
                      r.path, ANNOTATION_TEST_DATA "/expected_export.json"});
        QVERIFY(python.waitForFinished(10000));
        QCOMPARE(python.exitCode(), 0);
    }

    void recordNamesStayUniqueAcrossSections() {
        // Three sections with pages 1 and 2 each: n counts on through the sections.
        QVariantMap issue;
        // Each section adds one stroke and one label to page 1 and two strokes to page 2. That
        // makes three strokes on page 1 and six on page 2, the nine counted below.
        for (const QString s : {"A", "B", "C"})
            issue.insert(
                s,
                QVariantMap{
                    {"1", page({stroke(1, 0, "PEN", {{1, 1}, {2, 2}})}, {label("t", 0, 0, 14, false, 0)})},
                    {"2", page({stroke(2, 0, "PEN", {{1, 1}, {2, 2}}), stroke(3, 0, "PEN", {{1, 1}, {2, 2}})},
                               {})}});
        // exportJson() takes the issue's sections directly, so this test needs neither the store
        // nor an archive.
        const QJsonObject doc = QJsonDocument::fromJson(AnnotationFile::exportJson(G_ID, issue)).object();
        const QJsonObject drawings = doc.value("drawings").toObject();
        QCOMPARE(drawings.size(), 9);
        // QJsonObject returns its keys sorted as texts, which is why the pages alternate in this
        // list. Each page number has its own count: 0 to 2 on page 1, 0 to 5 on page 2.
        QCOMPARE(drawings.keys(),
                 QStringList({"0_1", "0_2", "1_1", "1_2", "2_1", "2_2", "3_2", "4_2", "5_2"}));
        // Stored order within a page is kept: section B's strokes come after A's.
        QCOMPARE(drawings.value("2_2").toObject().value("section_name").toString(), QString("B"));
        // On page 2, section A takes 0 and 1, B takes 2 and 3, and C takes 4 and 5. So 3_2 is B's
        // second stroke, the one of width 3.
        QCOMPARE(drawings.value("3_2").toObject().value("line_width").toString(), QString("3"));
        // Labels are counted apart from strokes: 0_1 appears here as well as among the drawings.
        QCOMPARE(doc.value("text").toObject().keys(), QStringList({"0_1", "1_1", "2_1"}));
    }

    // The expected names follow from two rules seen in the rows: a separator or control character
    // becomes an underscore, and a name starting with a dot gets an underscore in front.
    void fileNameIsOneSafeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Morning"
                               << "kann"
                               << "Morning+" G_ID ".kann";
        // The dot before the extension stays even when the extension is empty.
        QTest::newRow("empty extension") << "Morning"
                                         << ""
                                         << "Morning+" G_ID ".";
        // The three slashes become underscores, giving ".._.._etc_x", and the leading dot then
        // adds the first underscore.
        QTest::newRow("separators") << "../../etc/x"
                                    << "kann"
                                    << "_.._.._etc_x+" G_ID ".kann";
        // A backslash counts as a separator on every platform, not only where the file system uses
        // it.
        QTest::newRow("backslash") << "..\\x"
                                   << "kann"
                                   << "_.._x+" G_ID ".kann";
        // The newline, the tab and the delete character 0x7F each turn into one underscore.
        QTest::newRow("control characters") << QString("a\nb\tc") + QChar(0x7F) << "kann"
                                            << "a_b_c_+" G_ID ".kann";
    }
    // Checks the name twice: as the function returns it, and as the file that a real export leaves
    // in the folder.
    void fileNameIsOneSafeName() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        const QString fileName = AnnotationFile::exportFileName(name, G_ID, extension);
        QCOMPARE(fileName, expected);
        putIssue(G_ID, fixtureIssue());
        const auto r = AnnotationFile::exportIssue(store(), name, G_ID, extension, m_out);
        QCOMPARE(r.status, AnnotationFile::ExportResult::Status::Written);
        // The parent folder must be the output folder itself: a name such as "../../etc/x" may
        // neither climb out of it nor create folders below it.
        QCOMPARE(QFileInfo(r.path).absolutePath(), QFileInfo(m_out).absoluteFilePath());
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // show up here.
        QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList{expected});
    }

    // An invalid QVariant in the first column means that the issue gets no entry at all, unlike
    // the last two rows, where the entry exists but its pages hold no mark.
    void issueWithoutMarksExportsNothing_data() {
        QTest::addColumn<QVariant>("issue");
        QTest::addColumn<bool>("storeHasData");
        QTest::newRow("no store entry at all") << QVariant() << false;
        QTest::newRow("another issue only") << QVariant() << true;
        QTest::newRow("only cleared pages")
            << QVariant(QVariantMap{{"News", QVariantMap{{"3", QVariant()}}}}) << true;
        QTest::newRow("empty arrays")
            << QVariant(QVariantMap{{"News", QVariantMap{{"3", page({}, {})}}}}) << true;
    }
    void issueWithoutMarksExportsNothing() {
        QFETCH(QVariant, issue);
        QFETCH(bool, storeHasData);
        // The other issue has plenty of marks, so an export that looked beyond its own guid would
        // write a file here.
        if (storeHasData) putIssue("other", fixtureIssue());
        if (issue.isValid()) putIssue(G_ID, issue.toMap());
        const auto r = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        QCOMPARE(r.status, AnnotationFile::ExportResult::Status::NothingToExport);
        // The outcome is not only reported: no file may have been created, not even an empty one.
        QVERIFY(QDir(m_out).isEmpty());
    }

    void exportThenImportRoundTripsOnAFreshStore() {
        // Every colour channel value survives its trip through the texts.
        QVariantMap issue = fixtureIssue();
        QVariantList strokes;
        // Red and blue run up from 0 to 255 while green runs down, so each channel takes every
        // value and a mix-up of green with another channel would show. For v = 1 the colour is
        // 0x01FE01.
        for (int v = 0; v < 256; ++v)
            strokes.append(QVariant(
                stroke(1, (qint64(v) << 16) | (qint64(255 - v) << 8) | v, "PEN", {{v, v}, {v + 1, v}})));
        issue.insert("Colours", QVariantMap{{"1", pageWith(strokes, {})}});
        putIssue(G_ID, issue);
        const auto exported = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        QCOMPARE(exported.status, AnnotationFile::ExportResult::Status::Written);
        // The text is taken out of the archive now because the output folder is emptied before the
        // second export.
        const QByteArray json = entryOf(exported.path);

        // Another device: a fresh store.
        store()->clear();
        store()->flush();
        restart();
        const auto imported = AnnotationFile::importJson(store(), json);
        QCOMPARE(imported.status, AnnotationFile::ImportResult::Status::Imported);
        // None of the records may be left out, the eraser stroke and the symbol label included.
        QCOMPARE(imported.skipped, 0);
        restart();  // the import was flushed
        const QVariantList colours = store()
                                         ->value("annotationData")
                                         .toMap()[G_ID]
                                         .toMap()["Colours"]
                                         .toMap()["1"]
                                         .toMap()["drawingData"]
                                         .toList();
        // These strokes are the only ones on a page 1, so the file names them 0_1 to 255_1.
        QCOMPARE(colours.size(), 256);
        // Comparing by index also checks the order. Sorted as text, "10_1" comes before "2_1", so
        // the import has to order the records by their number to bring stroke v back to place v.
        for (int v = 0; v < 256; ++v)
            QCOMPARE(colours[v].toList().first().toList()[1].toLongLong(),
                     (qint64(v) << 16) | (qint64(255 - v) << 8) | v);
        // Symbol labels come back as text labels at rounded places; a second
        // export is the same file.
        const QVariantMap sportLabel = store()
                                           ->value("annotationData")
                                           .toMap()[G_ID]
                                           .toMap()["Sport"]
                                           .toMap()["3"]
                                           .toMap()["textData"]
                                           .toList()[0]
                                           .toMap();
        QCOMPARE(sportLabel["isSymbol"].toBool(), false);
        // 0.12345678 comes back with seven decimals, rounded up in the last one.
        QCOMPARE(sportLabel["x"].toDouble(), 0.1234568);
        // The font size 22.4 comes back as the whole number 22.
        QCOMPARE(sportLabel["fontSize"].toDouble(), 22.0);
        // Empties the folder so that the second file cannot be confused with the first, which has
        // the same name.
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        const auto again = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        // Rounding happens on the first trip only: the rounded values give the same texts again,
        // so the entry does not drift from one export to the next.
        QCOMPARE(entryOf(again.path), json);
    }

    // Before each import the issue holds only the page "Old/1". Rows that expect "Old/1:1/0" are
    // documents refused as a whole; in the others the import replaces the issue, so Old is gone
    // even when no record was usable.
    void importWritesOnlyTheDocumentsIssue_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QStringList>("pagesOfG");  // "section/page:strokes/labels"
        // The fields shared by all stroke records; strokeAt() adds the pub_id and the page number.
        // The uneven spaces in "{ 3 ,4 }" are meant: points have to be read with or without them.
        const QByteArray s =
            R"("section_name":"News","line_width":"2","color":["1","0","0"],"type":"pen",)"
            R"("path":{"0":{"points":["{1, 2}"],"type":"moveto"},"1":{"points":["{ 3 ,4 }"],"type":"lineto"}})";
        // Makes one named record. A null pubId leaves the field out altogether, which is a
        // different case from an empty or foreign one.
        auto strokeAt = [&](const char* name, const char* pubId, const char* pageNumber) {
            QByteArray r = QByteArray("\"") + name + "\":{" + s;
            if (pubId) r += QByteArray(",\"pub_id\":\"") + pubId + "\"";
            return r + ",\"page_number\":\"" + pageNumber + "\"}";
        };
        QTest::newRow("records of two issues")
            << QByteArray("{\"pub_id\":\"" G_ID "\",\"drawings\":{" + strokeAt("0_3", G_ID, "3") + "," +
                          strokeAt("1_3", "other", "3") + "}}")
            << true << QStringList{"News/3:1/0"};
        // A record has to name the issue itself; it does not inherit the pub_id of the document.
        // The document still counts as imported, so the issue ends up empty.
        QTest::newRow("record without its pub_id")
            << QByteArray("{\"pub_id\":\"" G_ID "\",\"drawings\":{" + strokeAt("0_3", nullptr, "3") + "}}") << true
            << QStringList{};
        // The pub_id of a record cannot stand in for the document's: the whole document is refused
        // and the store stays as it was.
        QTest::newRow("document without pub_id")
            << QByteArray("{\"drawings\":{" + strokeAt("0_3", G_ID, "3") + "}}") << false
            << QStringList{"Old/1:1/0"};
        // A page number has to be a positive whole number in its plain form. "03" is refused
        // although it reads as 3, for it would give a second key for the same page. Only the
        // record on page 2 remains.
        QTest::newRow("page numbers 0, -1, 3.5, x, 03")
            << QByteArray("{\"pub_id\":\"" G_ID "\",\"drawings\":{" + strokeAt("0_0", G_ID, "0") + "," +
                          strokeAt("0_-1", G_ID, "-1") + "," + strokeAt("0_3.5", G_ID, "3.5") + "," +
                          strokeAt("0_x", G_ID, "x") + "," + strokeAt("0_7", G_ID, "03") + "," +
                          strokeAt("0_2", G_ID, "2") + "}}")
            << true << QStringList{"News/2:1/0"};
        // The label of type "symbol" is accepted like one of type "text"; the second label is left
        // out because of its pub_id, not its type.
        QTest::newRow("labels of two issues")
            << withG(
                   R"({"pub_id":"@G","text":{"0_1":{"text":"a","font_size":"14","type":"symbol","color":["0","0","1"],)"
                   R"("origin":["0.5","0.25"],"page_number":"1","section_name":"News","pub_id":"@G"},)"
                   R"("0_2":{"text":"b","font_size":"14","type":"text","color":["0","0","1"],)"
                   R"("origin":["0.5","0.25"],"page_number":"2","section_name":"News","pub_id":"other"}}})")
            << true << QStringList{"News/1:0/1"};
        // A valid document without marks is still an import, and it clears the marks that the
        // issue had.
        QTest::newRow("neither drawings nor text")
            << withG(R"({"pub_id":"@G"})") << true << QStringList{};
        QTest::newRow("not JSON") << QByteArray("PK\x03\x04 not json") << false << QStringList{"Old/1:1/0"};
    }
    void importWritesOnlyTheDocumentsIssue() {
        QFETCH(QByteArray, json);
        QFETCH(bool, imported);
        QFETCH(QStringList, pagesOfG);
        const QVariantMap otherBefore = fixtureIssue();
        putIssue("other", otherBefore);
        // The section Old occurs in none of the documents, so its presence afterwards tells
        // whether the import replaced the issue or left it alone.
        putIssue(G_ID, {{"Old", QVariantMap{{"1", page({stroke(1, 0, "PEN", {{1, 1}, {1, 1}})}, {})}}}});
        store()->flush();
        // The second round starts from the store the first one left, so an import that added to
        // existing marks would show doubled counts.
        for (int round = 0; round < 2; ++round) {  // importing twice is importing once
            const auto r = AnnotationFile::importJson(store(), json);
            QCOMPARE(r.status == AnnotationFile::ImportResult::Status::Imported, imported);
            restart();
            const QVariantMap all = store()->value("annotationData").toMap();
            // The other issue is compared as a whole, so even a rounding of its values would be
            // noticed.
            QCOMPARE(all.value("other").toMap(), otherBefore);
            // The issue in short form, one text per page. Both maps are sorted by key, so the
            // order of the list is fixed and can be compared directly.
            QStringList pages;
            const QVariantMap g = all.value(G_ID).toMap();
            for (auto s = g.cbegin(); s != g.cend(); ++s)
                for (auto p = s.value().toMap().cbegin(); p != s.value().toMap().cend(); ++p)
                    pages << QString("%1/%2:%3/%4")
                                 .arg(s.key(), p.key())
                                 .arg(p.value().toMap().value("drawingData").toList().size())
                                 .arg(p.value().toMap().value("textData").toList().size());
            QCOMPARE(pages, pagesOfG);
        }
    }

    // A stroke of every tool that draws strokes comes back from its file
    // with its tool; a stroke naming a text tool or an unknown one is skipped.
    void everyStrokeToolSurvivesExportAndImport_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("imported");
        // The rows come from the tool table itself, so a tool added there is tested without a
        // change here, and drawsStrokes() decides what the import is expected to do with it.
        for (const AnnotationTool& t : AnnotationTools::all())
            QTest::newRow(qPrintable(t.id)) << t.id << t.drawsStrokes();
        QTest::newRow("unknown tool") << "LASSO" << false;
    }
    void everyStrokeToolSurvivesExportAndImport() {
        QFETCH(QString, tool);
        QFETCH(bool, imported);
        // The export writes a stroke whatever its tool is, as the status below shows for all rows;
        // the choice is made when the file is read.
        putIssue(G_ID, {{"News", QVariantMap{{"2", page({stroke(4, 0x112233, tool, {{1, 2}, {3, 4}})}, {})}}}});
        const auto exported = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        QCOMPARE(exported.status, AnnotationFile::ExportResult::Status::Written);
        const QByteArray json = entryOf(exported.path);
        store()->clear();
        store()->flush();
        const auto result = AnnotationFile::importJson(store(), json);
        QCOMPARE(result.status, AnnotationFile::ImportResult::Status::Imported);
        // A refused tool is no failure of the import: the status is Imported, and the stroke is
        // counted under skipped instead of strokes.
        QCOMPARE(result.strokes, imported ? 1 : 0);
        QCOMPARE(result.skipped, imported ? 0 : 1);
        if (!imported) return;
        AnnotationStore annotations(store());
        const QList<StrokeRecord> strokes = annotations.strokeRecords({G_ID, "News", "2"});
        QCOMPARE(strokes.size(), 1);
        QCOMPARE(strokes[0].tool, tool);
        // The colour has three different channels, so a swap of two of them would be noticed.
        QCOMPARE(strokes[0].color, 0x112233u);
        // The import stores coordinates as texts; this reads them through AnnotationStore, which
        // has to give them back as numbers.
        QCOMPARE(strokes[0].points, QList<QPointF>({{1, 2}, {3, 4}}));
    }

    // Stored strokes as the layer reads them: a record needs a header of
    // width, colour and tool; elements that are no point are left out, and
    // coordinates stored as texts read as numbers.
    void strokeRecordsReadFromTheStore_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("isRecord");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("firstX");
        QTest::newRow("numbers") << QVariant(stroke(2, 0xFF, "PEN", {{1.5, 2}, {3, 4}})) << true << 2 << 1.5;
        QTest::newRow("texts") << QVariant(stroke(2, 0xFF, "PEN", {{"0.5", "1"}})) << true << 1 << 0.5;
        // A coordinate that is no number reads as 0 and the point is kept, unlike an element that
        // is not a point at all.
        QTest::newRow("unreadable text") << QVariant(stroke(2, 0xFF, "PEN", {{"x", "1"}})) << true << 1 << 0.0;
        // The first list is taken as the header, and with two elements it is too short for width,
        // colour and tool. The next row shows that a following point does not change this.
        QTest::newRow("no header") << QVariant(QVariantList{QVariant(QVariantList{1, 2})}) << false << 0 << 0.0;
        QTest::newRow("short header") << QVariant(QVariantList{QVariant(QVariantList{1, 2}), QVariant(QVariantList{1, 2})})
                                      << false << 0 << 0.0;
        QTest::newRow("not a list") << QVariant("PEN") << false << 0 << 0.0;
        // With the text inserted after the header the elements are the header, "junk", a list of
        // one number and {7, 8}. Only the last is a point, hence one point with x = 7.
        QVariantList mixed = stroke(2, 0xFF, "ERASER", {{1}, {7, 8}});
        mixed.insert(1, "junk");
        QTest::newRow("junk elements") << QVariant(mixed) << true << 1 << 7.0;
    }
    void strokeRecordsReadFromTheStore() {
        QFETCH(QVariant, stored);
        QFETCH(bool, isRecord);
        QFETCH(int, points);
        QFETCH(double, firstX);
        const std::optional<StrokeRecord> record = StrokeRecord::fromVariant(stored);
        QCOMPARE(record.has_value(), isRecord);
        if (!record) return;
        QCOMPARE(record->points.size(), points);
        // Rows that expect a record need at least one point, for first() must not be called on an
        // empty list.
        QCOMPARE(record->points.first().x(), firstX);
        // Width and colour are compared with constants, so each row that expects a record has to
        // use width 2 and colour 0xFF.
        QCOMPARE(record->width, 2.0);
        QCOMPARE(record->color, 0xFFu);
    }

    // The path's keys are given out of order and include 10 besides 2: sorted as texts, 10 would
    // come before 2, so the points have to be ordered by number.
    void importedPointsAreStoredAsTheirTexts() {
        const QByteArray json = withG(
            R"({"pub_id":"@G","drawings":{"0_3":{"pub_id":"@G","section_name":"News","page_number":"3",)"
            R"("line_width":"2.5","color":["0.2","0.4","0.6"],"type":"pen","path":{)"
            R"("10":{"points":["{10, 10}"],"type":"lineto"},"2":{"points":["{ 2 , 2 }"],"type":"lineto"},)"
            R"("0":{"points":["{0.5,0}"],"type":"moveto"},"1":{"points":["{1,1}"],"type":"lineto"}}}}})");
        QCOMPARE(AnnotationFile::importJson(store(), json).status,
                 AnnotationFile::ImportResult::Status::Imported);
        const QVariantList record = store()
                                        ->value("annotationData")
                                        .toMap()[G_ID]
                                        .toMap()["News"]
                                        .toMap()["3"]
                                        .toMap()["drawingData"]
                                        .toList()[0]
                                        .toList();
        // The header and four points.
        QCOMPARE(record.size(), 5);
        // Each channel is multiplied by 255: 0.2 gives 51 or 0x33, 0.4 gives 0x66 and 0.6 gives
        // 0x99. The width becomes a number and the type "pen" the tool id "PEN".
        QCOMPARE(record[0].toList(), QVariantList({2.5, qint64(0x336699), "PEN"}));
        // The texts are stored without braces or surrounding spaces, but not turned into numbers;
        // "{ 2 , 2 }" below becomes "2" and "2".
        QCOMPARE(record[1].toList(), QVariantList({"0.5", "0"}));
        QCOMPARE(record[3].toList(), QVariantList({"2", "2"}));
        QCOMPARE(record[4].toList(), QVariantList({"10", "10"}));
    }

    // Goes the whole way from an invocation with a path, through unpacking and reading, to the
    // store and the two kinds of notice, the Qt signal and the dispatched event.
    void importThroughTheBridgeWhenAFileIsOpened() {
        putIssue(G_ID, fixtureIssue());
        const auto exported = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        store()->clear();
        store()->flush();
        AnnImport importer;
        importer.so = store();
        // The spy and the listener are attached before the file is opened, or the outcome could be
        // missed.
        QSignalSpy imported(&importer, &AnnImport::imported);
        int notices = 0;
        listen(&importer, AnnImport::ANNOTATION_IMPORTED, [&](Event&) { ++notices; });
        Runtime::fireInvoke({exported.path});
        // The file is read on another thread, so the signal arrives only after the event loop has
        // run; QTRY_COMPARE keeps it running while it waits.
        QTRY_COMPARE(imported.size(), 1);
        QCOMPARE(imported.first().first().toString(), QString(G_ID));
        QCOMPARE(notices, 1);
        QCOMPARE(store()->value("annotationData").toMap()[G_ID].toMap().keys(),
                 QStringList({"News", "Sport"}));

        // A file that is no annotation file changes nothing and is reported.
        QSignalSpy failed(&importer, &AnnImport::importFailed);
        const QString junk = m_out + "/junk.kann";
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an annotation file");
        f.close();
        // Taken after the successful import, so the comparison shows that the failed one left the
        // imported marks in place.
        const QVariant before = store()->value("annotationData");
        Runtime::fireInvoke({junk});
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(store()->value("annotationData"), before);
        QCOMPARE(imported.size(), 1);
        // An invocation without arguments is ignored.
        Runtime::fireInvoke({});
        // Nothing signals that an invocation was ignored, so the test lets the event loop run for
        // a moment and then checks that no outcome was added.
        QTest::qWait(50);
        // One import and one failure, both from the steps before.
        QCOMPARE(failed.size() + imported.size(), 2);
    }

    // Documents opened one after the other are read apart from the UI
    // thread; the known-issue check, the store write and the outcome happen
    // on the UI thread, in the order the documents were opened.
    void openedDocumentsAreHandedBackInOrderOnTheUiThread() {
        // Two files for the same issue: the first has News and Sport, the second only Sport. The
        // store's content after each import then tells which document was written last.
        putIssue(G_ID, fixtureIssue());
        const auto first = AnnotationFile::exportIssue(store(), "First", G_ID, "kann", m_out);
        QVariantMap sportOnly = fixtureIssue();
        sportOnly.remove("News");
        putIssue(G_ID, sportOnly);
        const auto second = AnnotationFile::exportIssue(store(), "Second", G_ID, "kann", m_out);
        store()->clear();
        store()->flush();

        QThread* const ui = QThread::currentThread();
        QList<QThread*> checkedOn;
        // The known-issue check notes the thread that it is called on, then accepts the fixture
        // issue only.
        AnnImport importer([&](const QString& guid) {
            checkedOn.append(QThread::currentThread());
            return guid == G_ID;
        });
        importer.so = store();
        QList<QStringList> sectionsWhenImported;
        QList<QThread*> importedOn;
        // With a direct connection the slot runs on the thread that emits the signal. The default
        // connection would pass a signal from another thread on to this one, and the thread noted
        // here would prove nothing.
        connect(&importer, &AnnImport::imported, this, [&] {
            importedOn.append(QThread::currentThread());
            // Reads the store at the moment of the signal: the document's marks have to be written
            // by then, and those of the next document must not be.
            sectionsWhenImported.append(store()->value("annotationData").toMap()[G_ID].toMap().keys());
        }, Qt::DirectConnection);
        // Nothing is awaited between the two invocations, so the second document is opened before
        // the first has been handed back.
        Runtime::fireInvoke({first.path});
        Runtime::fireInvoke({second.path});
        QTRY_COMPARE(sectionsWhenImported.size(), 2);
        // The second import replaces the issue, so News is gone after it. In the reverse order the
        // lists would be swapped.
        QCOMPARE(sectionsWhenImported, (QList<QStringList>{{"News", "Sport"}, {"Sport"}}));
        QCOMPARE(importedOn, (QList<QThread*>{ui, ui}));
        QCOMPARE(checkedOn, (QList<QThread*>{ui, ui}));
        QVERIFY(!importer.isImporting());
        restart();  // each import was flushed
        QCOMPARE(store()->value("annotationData").toMap()[G_ID].toMap().keys(), QStringList{"Sport"});
    }

    // An importer that goes away while its document is being read writes
    // nothing and says nothing; the reading ends on its own.
    void anImporterDestroyedWhileReadingWritesNothing() {
        putIssue(G_ID, fixtureIssue());
        QVariantList strokes;
        // So many strokes that reading them takes a while, and the importer is likely to be
        // destroyed before the reading is over.
        for (int i = 0; i < 20000; ++i) strokes.append(QVariant(stroke(1, i, "PEN", {{i, i}, {i + 1, i}})));
        QVariantMap big = fixtureIssue();
        big.insert("Big", QVariantMap{{"1", pageWith(strokes, {})}});
        // The big issue goes into the text only and never into the store, so a write by the
        // importer would be visible in the comparison at the end.
        const QByteArray json = AnnotationFile::exportJson(G_ID, big);
        store()->flush();
        const QVariant before = store()->value("annotationData");
        int outcomes = 0;
        {
            AnnImport importer;
            importer.so = store();
            connect(&importer, &AnnImport::imported, this, [&] { ++outcomes; });
            connect(&importer, &AnnImport::importFailed, this, [&] { ++outcomes; });
            importer.importTextInBackground(QString::fromUtf8(json));
            // A second document, so that the importer goes away with one still waiting as well as
            // one being read.
            importer.importTextInBackground(QString::fromUtf8(json));
            // The outcome is handed over through the event loop, which has not run since the
            // calls, so the importer still counts as busy here.
            QVERIFY(importer.isImporting());
        }
        // First lets the reading tasks of the shared pool finish, then runs the event loop, so
        // that a result still on its way to the destroyed importer would be delivered before the
        // counts are checked.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(outcomes, 0);
        QCOMPARE(store()->value("annotationData"), before);
    }

    // The column holds JSON text, quotes included, so that a row can also give a value that is no
    // string, such as the number 5.
    void importTakesOnlyTheGuidOfAnIssue_data() {
        QTest::addColumn<QByteArray>("pubId");
        QTest::addColumn<bool>("imported");
        QTest::newRow("a guid") << QByteArray(R"("0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5")") << true;
        // Hexadecimal digits in capitals are accepted.
        QTest::newRow("a guid in capitals") << QByteArray(R"("0F8C1D2E-3A4B-4C5D-8E9F-A0B1C2D3E4F5")") << true;
        QTest::newRow("a plain name") << QByteArray(R"("G")") << false;
        QTest::newRow("a parent folder") << QByteArray(R"("..")") << false;
        QTest::newRow("a path") << QByteArray(R"("../0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3")") << false;
        // QUuid would accept the form in braces, so reading the text with QUuid alone would not be
        // strict enough for this row.
        QTest::newRow("a guid in braces") << QByteArray(R"("{0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5}")") << false;
        QTest::newRow("a letter past f") << QByteArray(R"("0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4g5")") << false;
        QTest::newRow("one digit short") << QByteArray(R"("0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f")") << false;
        // Length and digits are right and only the first dash has moved, so the places of the
        // dashes have to be checked.
        QTest::newRow("dashes moved") << QByteArray(R"("0f8c1d2e3-a4b-4c5d-8e9f-a0b1c2d3e4f5")") << false;
        // In the raw string the \n is a JSON escape that becomes a real newline when parsed. A
        // pattern ending in "$" would accept it, because "$" also matches before a final newline.
        QTest::newRow("a newline at the end") << QByteArray(R"("0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5\n")") << false;
        QTest::newRow("empty") << QByteArray(R"("")") << false;
        QTest::newRow("a number") << QByteArray("5") << false;
    }
    void importTakesOnlyTheGuidOfAnIssue() {
        QFETCH(QByteArray, pubId);
        QFETCH(bool, imported);
        putIssue("other", fixtureIssue());
        store()->flush();
        const QVariant before = store()->value("annotationData");
        // The same value goes into the document and its record, so a refusal comes from the form
        // of the guid and not from a mismatch between the two.
        const QByteArray json = "{\"pub_id\":" + pubId + ",\"drawings\":{\"0_3\":{\"pub_id\":" + pubId +
                                R"(,"section_name":"News","page_number":"3","line_width":"2","color":["1","0","0"],)"
                                R"("type":"pen","path":{"0":{"points":["{1, 2}"],"type":"moveto"}}}}})";
        const auto r = AnnotationFile::importJson(store(), json);
        QCOMPARE(r.status == AnnotationFile::ImportResult::Status::Imported, imported);
        restart();
        const QVariantMap all = store()->value("annotationData").toMap();
        if (imported) {
            // The issue was not in the store before, so a successful import adds it beside
            // "other".
            QCOMPARE(all.size(), 2);
            QCOMPARE(r.strokes, 1);
        } else {
            // A pub_id of the wrong form is reported in the same way as one that is empty or not a
            // string.
            QCOMPARE(r.status, AnnotationFile::ImportResult::Status::NoPubId);
            QCOMPARE(QVariant(all), before);
        }
    }

    // The document has no marks, so accepting it would clear the issue. That makes a refusal,
    // which keeps the fixture, easy to tell from an import.
    void importTakesOnlyAKnownIssue() {
        putIssue(G_ID, fixtureIssue());
        store()->flush();
        const QByteArray json = R"({"pub_id":"0f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5"})";
        QStringList asked;
        const auto unknown = AnnotationFile::importJson(store(), json, [&](const QString& guid) {
            asked << guid;
            return false;
        });
        QCOMPARE(unknown.status, AnnotationFile::ImportResult::Status::UnknownIssue);
        // The check is asked once, with the guid of the document.
        QCOMPARE(asked, QStringList{G_ID});
        restart();
        QCOMPARE(store()->value("annotationData").toMap().value(G_ID).toMap(), fixtureIssue());
        const auto known = AnnotationFile::importJson(store(), json, [](const QString&) { return true; });
        QCOMPARE(known.status, AnnotationFile::ImportResult::Status::Imported);
        // The same document, now accepted, replaces the marks with nothing.
        QVERIFY(store()->value("annotationData").toMap().value(G_ID).toMap().isEmpty());
    }

    // Failure values travel as int and are turned back into the enum for the comparison. The
    // content column tells the test what to put at the path, by its prefix or by the words
    // "locked" and "folder".
    void anOpenedFileThatCannotBeImportedSaysWhy_data() {
        QTest::addColumn<QString>("file");  // below the output folder
        QTest::addColumn<QByteArray>("content");  // "" makes nothing, "zip:" an archive of the rest
        QTest::addColumn<int>("failure");
        QTest::newRow("missing") << "gone.kann" << QByteArray() << int(AnnImport::Failure::Unreadable);
        QTest::newRow("unreadable") << "locked.kann" << QByteArray("locked") << int(AnnImport::Failure::Unreadable);
        // A folder exists and is no missing file, so it is reported as not being an annotation
        // file rather than as unreadable.
        QTest::newRow("a folder") << "folder.kann" << QByteArray("folder") << int(AnnImport::Failure::NotAnnotationFile);
        QTest::newRow("an archive without the entry")
            << "other.kann" << QByteArray("zip:other.txt") << int(AnnImport::Failure::NotAnnotationFile);
        QTest::newRow("text that is no document") << "junk.kann" << QByteArray("text:junk")
                                                  << int(AnnImport::Failure::NotAnnotationFile);
        // The file is plain JSON and not an archive. It still gets as far as the check of its
        // pub_id, so a bare document is read as well.
        QTest::newRow("an issue that is no guid")
            << "g.kann" << QByteArray(R"(text:{"pub_id":"G"})") << int(AnnImport::Failure::NoIssue);
        // A well-formed guid that differs from the fixture's in its first digit; the importer's
        // check refuses it.
        QTest::newRow("an unknown issue") << "unknown.kann"
                                          << QByteArray(R"(text:{"pub_id":"1f8c1d2e-3a4b-4c5d-8e9f-a0b1c2d3e4f5"})")
                                          << int(AnnImport::Failure::UnknownIssue);
    }
    void anOpenedFileThatCannotBeImportedSaysWhy() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, failure);
        // File permissions do not stop the superuser, so under that account the locked file would
        // open and the row would test something else.
        if (content == "locked" && geteuid() == 0) QSKIP("the superuser reads every file");
        const QString path = m_out + "/" + file;
        if (content == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (content.startsWith("zip:")) {
            ZipWriter zip;
            // The archive is sound and its entry holds "{}"; only the entry's name, the text after
            // "zip:", is wrong.
            QVERIFY(zip.open(path) && zip.addBytes(QString::fromUtf8(content.mid(4)), "{}") && zip.close());
        } else if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.startsWith("text:") ? content.mid(5) : content);
            f.close();
            // The permissions are taken away only after the content has been written and the file
            // closed.
            if (content == "locked") QVERIFY(f.setPermissions(QFile::Permissions()));
        }
        putIssue(G_ID, fixtureIssue());
        store()->flush();
        const QVariant before = store()->value("annotationData");
        // Knows only the fixture issue, which the row with the unknown issue depends on.
        AnnImport importer([](const QString& guid) { return guid == G_ID; });
        importer.so = store();
        QSignalSpy failed(&importer, &AnnImport::importFailed);
        QSignalSpy imported(&importer, &AnnImport::imported);
        Runtime::fireInvoke({path});
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<AnnImport::Failure>(), AnnImport::Failure(failure));
        QCOMPARE(imported.size(), 0);
        QCOMPARE(store()->value("annotationData"), before);
    }

    // The same steps run with and without an importer. In both cases the user has to be told once
    // for each opened file, and only after the properties and the catalogue are in.
    void aFileOpenedAtStartWaitsForTheConfiguration_data() {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("told");
        QTest::newRow("sharing on") << true << "The annotations have been imported.";
        QTest::newRow("sharing off") << false
                                     << "Annotation sharing is switched off for this reader; nothing was imported.";
    }
    void aFileOpenedAtStartWaitsForTheConfiguration() {
        QFETCH(bool, sharing);
        QFETCH(QString, told);
        putIssue(G_ID, fixtureIssue());
        const auto exported = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        store()->clear();
        store()->flush();
        // Clearing the store removed the annotations, not the issue: the marker still shows that
        // it is on the device.
        markOnDevice(G_ID);
        ReaderServices services;
        // The reader was started with the file: nothing can be said before
        // the app properties tell whether sharing is on.
        Runtime::fireInvoke({exported.path});
        QTest::qWait(50);
        QCOMPARE(alertCount(), 0);
        // The hook is called only when sharing is on. Without the call no importer is asked for,
        // and the opened file has to be answered with the message that sharing is off.
        if (sharing) AppPropertiesLoader::hooks().createAnnotationImporter(AP::i());
        // The flag is set before the update is dispatched, so a listener that looks at it finds it
        // already true.
        AP::i()->appPropertiesSet = true;
        AP::i()->appPropertiesUpdated.dispatch();
        QTest::qWait(50);
        QCOMPARE(alertCount(), 0);  // the catalogue is not in yet
        services.pubstore()->pubstoreUpdated.dispatch();
        // The file opened before the configuration was kept, and it is answered now without being
        // opened again.
        QTRY_COMPARE(alertCount(), 1);
        QCOMPARE(lastAlert(), told);
        QCOMPARE(store()->value("annotationData").toMap().contains(G_ID), sharing);
        // A file opened later is told at once, once.
        Runtime::fireInvoke({exported.path});
        QTRY_COMPARE(alertCount(), 2);
        QCOMPARE(lastAlert(), told);
        // Leaves time for a second message about the same file, which must not come.
        QTest::qWait(50);
        QCOMPARE(alertCount(), 2);
        // An invocation that names no document (a pushed link) is not an opening.
        if (!sharing) {
            Runtime::fireInvoke({R"(push:{"u":"abc12"})"});
            QTest::qWait(50);
            QCOMPARE(alertCount(), 2);
        }
    }

    // Checks the wiring of the services: the hook is set, the importer appears with the catalogue,
    // and its successes and failures both reach the user as alerts.
    void theShellTellsTheReaderAboutAnImport() {
        putIssue(G_ID, fixtureIssue());
        const auto exported = AnnotationFile::exportIssue(store(), "Morning", G_ID, "kann", m_out);
        store()->clear();
        store()->flush();
        markOnDevice(G_ID);
        ReaderServices services;
        // Checked before use, because an unset hook cannot be called.
        QVERIFY(AppPropertiesLoader::hooks().createAnnotationImporter);
        AppPropertiesLoader::hooks().createAnnotationImporter(AP::i());
        // The importer is made once the first catalogue is in.
        QVERIFY(!AP::i()->annImport);
        QVERIFY(Pubstore::i());
        // The importer is made during this dispatch, so the next line can check for it without
        // waiting.
        Pubstore::i()->pubstoreUpdated.dispatch();
        QVERIFY(AP::i()->annImport);
        auto* alerts = dynamic_cast<RecordingAlertPresenter*>(C::alertPresenter());
        QVERIFY(alerts);
        Runtime::fireInvoke({exported.path});
        QTRY_COMPARE(alerts->alerts.size(), 1);
        QCOMPARE(alerts->alerts[0].title, QString("Import annotations"));
        // The marks are in the store by the time the alert is shown.
        QVERIFY(store()->value("annotationData").toMap().contains(G_ID));
        Runtime::fireInvoke({m_out});  // a folder: not an annotation file, and said so
        QTRY_COMPARE(alerts->alerts.size(), 2);
        QVERIFY(alerts->alerts[1].message.contains("not an annotation file"));
    }
};

// Runs the tests with a QCoreApplication and no window system. Its event loop is still needed,
// since the imports hand back their results through it.
QTEST_GUILESS_MAIN(TestAnnotationFile)
#include "tst_annotationfile.moc"
