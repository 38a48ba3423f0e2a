/*
 * Checks the single AP object: its starting values, stores and cache folders, the clean-up of old
 * images, the events its setters announce, and how the current tool, annotation mode and markup
 * mode drive the mode flags and the tool bar colour. init() drops AP and the stores and points the
 * storage at a new temporary directory, but creates no AP. A test makes it with its first AP::i()
 * call, after any files it needs are on disk. Tests about event order call record() once setup is
 * done, act on AP, and compare m_events with the expected list. Many tests take their cases from a
 * matching _data() table, and init() and cleanup() run around each row.
 */
#include <QtTest>
#include <functional>
#include <type_traits>

#include "FoundationTestRegistry.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/annotationTools/SymbolSets.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/reachability/BaseReachability.h"

// Both checks run at compile time, so a constructor that outside code could call, or a usable copy
// constructor, stops the build instead of failing a test. A second AP would have its own flags and
// listeners, and callers of AP::i() would not see its changes.
static_assert(!std::is_default_constructible_v<AP>, "AP is made only through AP::i()");
static_assert(!std::is_copy_constructible_v<AP>);

using ApAction = std::function<void(AP*)>;
// QTest table columns are stored by meta type, so addColumn<ApAction>() and QFETCH need this
// declaration. It must stand at global scope, before the first use.
Q_DECLARE_METATYPE(ApAction)

namespace {
// The events record() listens to by name. An event left out of this list never reaches m_events,
// so the order tests could not notice it. Properties that have no event name of their own are
// caught by the PropertyChangeEvent listener instead.
const QStringList kNamedEvents = {
    AP::IN_PAGE_SPREAD_MODE_CHANGE, AP::IN_MARKUP_MODE_CHANGE,       AP::TOOLBAR_COLOR_CHANGE,
    AP::CURRENT_SYMBOLS_CHANGE,     AP::SYMBOL_MODE_CHANGE,          AP::DISPLAY_MODE_CHANGE,
    AP::TEXT_MODE_CHANGE,           AP::CURRENT_PEN_COLOR_CHANGE,    AP::CURRENT_HIGHLIGHTER_COLOR_CHANGE,
    AP::CURRENT_FREE_TEXT_COLOR_CHANGE, AP::IN_ANNOTATION_MODE_CHANGE, AP::CURRENT_TOOL_CHANGE,
    AP::SHOW_ANNOTATION_CHANGE,     AP::DRAWING_MODE_CHANGE,
};
// The letters are upper case here; the clean-up test also uses a lower-case copy, to show that
// GUIDs are matched in either case.
const QString kGuid = QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
}  // namespace

class TestAP : public QObject {
    Q_OBJECT
private:
    // Owns the directory AP works in, and deletes it from disk when reset. It has to outlive the
    // AP instance made by the test.
    std::unique_ptr<QTemporaryDir> m_storage;
    QStringList m_events;  // change events announced by AP, in order

    // Records every change event of AP from now on.
    void record(AP* ap) {
        // Events caused by the setup before this call are dropped. The listeners added below are
        // not removed again here, so the tests call record() no more than once for one AP
        // instance.
        m_events.clear();
        for (const QString& name : kNamedEvents)
            listen(ap, name, [this](Event& e) { m_events << e.type(); }, this);
        // The prefix keeps these entries apart from the named events. The order tests compare
        // whole lists that hold no such entry, so they also show that a property with a named
        // event does not send a general change event as well. The cast relies on this event type
        // being sent only with PropertyChangeEvent objects.
        listen(ap, PropertyChangeEvent::Type,
               [this](Event& e) { m_events << "propertyChange:" + static_cast<PropertyChangeEvent&>(e).property(); },
               this);
    }
    // Creates the parent folders first, because QFile::open() does not. The one byte is flushed to
    // disk when f is closed at the end of the function.
    static void writeFile(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // On failure QVERIFY returns from writeFile() only. The failure is recorded, but the
        // calling test goes on. The macro's plain return is also why this helper has to be void.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    // Runs before each test function and each data row. AP refers to the named stores, so it is
    // dropped before they are reset.
    void init() {
        AP::resetForTests();
        LocalStore::resetAllForTests();
        m_storage = std::make_unique<QTemporaryDir>();
        QVERIFY(m_storage->isValid());
        // Must come before the first AP::i(), since AP builds its cache paths and starts its
        // clean-up from this directory when it is made.
        Runtime::setStorageDirectory(m_storage->path());
        m_events.clear();
    }
    // The directory goes last, after the objects that work in it. Runtime still holds the deleted
    // path afterwards, until the next init() sets a new one.
    void cleanup() {
        AP::resetForTests();
        LocalStore::resetAllForTests();
        m_storage.reset();
    }

    void oneInstanceForEveryCaller() {
        AP* ap = AP::i();
        QVERIFY(ap);
        QCOMPARE(AP::i(), ap);
        // Both accessors must give the same pointer, so old and new callers share one state.
        QCOMPARE(AP::getInstance(), ap);
    }

    void startsWithTheDocumentedValues() {
        AP* ap = AP::i();
        // get() returns the bare value. QCOMPARE needs the same type on both sides, hence
        // QString(...) and the u suffix on the colours.
        QCOMPARE(ap->currentTool(), QString("HIGHLIGHTER"));
        QCOMPARE(ap->toolbarColor.get(), 0x343434u);
        QVERIFY(ap->pageSpreadSet);
        QVERIFY(ap->showAnnotation);
        QVERIFY(!ap->inMarkupMode());
        QVERIFY(!ap->inAnnotationMode());
        QVERIFY(!ap->inDevMode());
        // HIGHLIGHTER is the starting tool, yet its drawing mode is off. The flags are set by
        // setCurrentTool() or by entering annotation mode, not by the starting value.
        QVERIFY(!ap->drawingMode && !ap->textMode && !ap->symbolMode);
        QCOMPARE(ap->currentHighlighterColor.get(), 0xFFFF00u);
        QCOMPARE(ap->currentPenColor.get(), 0x000000u);
        QCOMPARE(ap->currentFreeTextColor.get(), 0xFF0000u);
        QCOMPARE(ap->currentHighlighterSize.get(), 30.0);
        QCOMPARE(ap->currentPenSize.get(), 10.0);
        QCOMPARE(ap->currentEraserSize.get(), 30.0);
        QCOMPARE(ap->textSize.get(), 14.0);
        QCOMPARE(ap->displayMode.get(), QString("portrait"));
        QCOMPARE(ap->drawingTools, QStringList({"HIGHLIGHTER", "PEN", "ERASER"}));
        QCOMPARE(ap->textTools, QStringList({"FREETEXT", "SYMBOL"}));
        // The drawing tools followed by the text tools, in the same order as the two lists above.
        // A tool added to one of those belongs here too.
        QCOMPARE(ap->toolList, QStringList({"HIGHLIGHTER", "PEN", "ERASER", "FREETEXT", "SYMBOL"}));
        QCOMPARE(ap->currentSymbols.get(), SymbolSets::getAll().at(0));
        QVERIFY(ap->currentSymbol.isNull());
        QCOMPARE(ap->pagePickerAssetTypes, QStringList({"MEDIA", "AUDIO"}));
        QVERIFY(ap->autoDeleteOptions.get().isEmpty());
        QVERIFY(!ap->isKolwenStyle());
        QVERIFY(!ap->viewingPublication);
        QVERIFY(!ap->appPropertiesSet);
        QCOMPARE(ap->minimumVersionAllowed, QString("0.0.0"));
        QCOMPARE(ap->gotoColor, 0x0000FFu);
        QCOMPARE(ap->emailLinkColor, 0x00FF00u);
        QCOMPARE(ap->linkAlpha, 0.7);
        QVERIFY(ap->hideInfoButton && ap->hideNameFilter && ap->isUsingPhoneRenderer && ap->enableAppRatings);
        QVERIFY(!ap->osversion);
        QCOMPARE(ap->favoriteImageColorTransform, std::optional<quint32>());
    }

    // Comparing with LocalStore::named() shows that AP uses the shared store of that name and not
    // a private copy, so a value written through either is seen by both.
    void opensTheSharedStoresAndMonitors() {
        AP* ap = AP::i();
        QCOMPARE(ap->rzstore, LocalStore::named("rzstore"));
        QCOMPARE(ap->appPropertiesStore, LocalStore::named("appProperties"));
        QVERIFY(ap->reachability.get());
        QCOMPARE(ap->reachability.get()->server, AP::publicProbeUrl());
        QVERIFY(ap->cdnReachability.get());
        // This monitor exists from the start but has no server to probe yet, while the two checked
        // below do not exist at all. Callers must test those for null before use.
        QVERIFY(ap->cdnReachability.get()->server.isEmpty());
        QVERIFY(!ap->pubServerReachability.get());
        QVERIFY(!ap->portalReachablity);
    }

    // The folders must exist on disk as soon as AP::i() returns, with no further call. Two of the
    // caches keep their files in a hires subfolder; the picker cache does not.
    void createsTheCacheFolders() {
        AP* ap = AP::i();
        const QDir storage(m_storage->path());
        QCOMPARE(ap->storefrontCacheFolder, storage.filePath("storefrontCache/hires"));
        QCOMPARE(ap->showcaseCacheFolder, storage.filePath("showcaseCache/hires"));
        QCOMPARE(ap->pickerCacheFolder, storage.filePath("pickerCache"));
        QVERIFY(QFileInfo(ap->storefrontCacheFolder).isDir());
        QVERIFY(QFileInfo(ap->showcaseCacheFolder).isDir());
        QVERIFY(QFileInfo(ap->pickerCacheFolder).isDir());
    }

    void removesOnlyOldGuidPngImages_data() {
        QTest::addColumn<QString>("cache");
        QTest::newRow("storefront") << "storefrontCache";
        QTest::newRow("showcase") << "showcaseCache";
    }
    // Creating AP removes image files left directly in the cache folder, next to hires. A file
    // goes only if its name holds a GUID and ends in exactly ".png". Files in hires stay, even
    // with a matching name.
    void removesOnlyOldGuidPngImages() {
        QFETCH(QString, cache);
        const QDir dir(QDir(m_storage->path()).filePath(cache));
        const QString old = dir.filePath(kGuid + ".png");
        // A prefix and lower-case letters must not protect an old file: "cover_0a1b2c3d-….png"
        // goes as well.
        const QString oldPrefixed = dir.filePath("cover_" + kGuid.toLower() + ".png");
        const QStringList kept = {
            dir.filePath(kGuid + ".PNG"),         // extension is compared exactly
            dir.filePath("cover.png"),             // no GUID
            dir.filePath(kGuid + ".jpg"),
            dir.filePath(kGuid + ".png.tmp"),
            dir.filePath("hires/" + kGuid + ".png"),  // the current cache
        };
        writeFile(old);
        writeFile(oldPrefixed);
        for (const QString& f : kept) writeFile(f);
        // The files have to be there before this call, because making the instance is what starts
        // the clean-up.
        AP::i();
        // The removal may end after AP::i() has returned, so QTRY_VERIFY keeps polling and
        // handling events until the file is gone or its time limit is reached.
        QTRY_VERIFY(!QFile::exists(old));
        QTRY_VERIFY(!QFile::exists(oldPrefixed));
        // A wrong deletion could come later than the right ones. Without this pause the loop below
        // could pass before it happened.
        QTest::qWait(50);
        for (const QString& f : kept) QVERIFY2(QFile::exists(f), qPrintable(f));
    }

    // An action must set something other than the starting value, or no event is sent and the row
    // fails. The pen size row, for example, uses 12 because the size starts at 10.
    void namedEventsAnnounceOnlyRealChanges_data() {
        QTest::addColumn<ApAction>("change");
        QTest::addColumn<QString>("event");
        QTest::newRow("pageSpreadSet") << ApAction([](AP* a) { a->pageSpreadSet.set(false); })
                                       << AP::IN_PAGE_SPREAD_MODE_CHANGE;
        QTest::newRow("displayMode") << ApAction([](AP* a) { a->displayMode.set("landscape"); })
                                     << AP::DISPLAY_MODE_CHANGE;
        QTest::newRow("showAnnotation") << ApAction([](AP* a) { a->showAnnotation.set(false); })
                                        << AP::SHOW_ANNOTATION_CHANGE;
        QTest::newRow("currentPenColor") << ApAction([](AP* a) { a->currentPenColor.set(0x123456); })
                                         << AP::CURRENT_PEN_COLOR_CHANGE;
        QTest::newRow("currentHighlighterColor")
            << ApAction([](AP* a) { a->currentHighlighterColor.set(0x00FF00); }) << AP::CURRENT_HIGHLIGHTER_COLOR_CHANGE;
        QTest::newRow("currentFreeTextColor") << ApAction([](AP* a) { a->currentFreeTextColor.set(0x0000FF); })
                                              << AP::CURRENT_FREE_TEXT_COLOR_CHANGE;
        QTest::newRow("currentSymbols") << ApAction([](AP* a) { a->currentSymbols.set(SymbolSets::getAll().at(2)); })
                                        << AP::CURRENT_SYMBOLS_CHANGE;
        QTest::newRow("toolbarColor") << ApAction([](AP* a) { a->toolbarColor.set(0x111111); })
                                      << AP::TOOLBAR_COLOR_CHANGE;
        // This action sends two events: drawing mode goes on first, then the tool changes. That is
        // why the test looks at the count and the last entry and not at the whole list.
        QTest::newRow("currentTool ERASER") << ApAction([](AP* a) { a->setCurrentTool("ERASER"); })
                                            << AP::CURRENT_TOOL_CHANGE;
        QTest::newRow("inMarkupMode") << ApAction([](AP* a) { a->setInMarkupMode(true); }) << AP::IN_MARKUP_MODE_CHANGE;
        QTest::newRow("inAnnotationMode") << ApAction([](AP* a) { a->setInAnnotationMode(true); })
                                          << AP::IN_ANNOTATION_MODE_CHANGE;
        // The last two rows cover properties without an event name, which appear in the log under
        // the general change event.
        QTest::newRow("currentPenSize") << ApAction([](AP* a) { a->currentPenSize.set(12); })
                                        << "propertyChange:currentPenSize";
        QTest::newRow("isPhone") << ApAction([](AP* a) { a->isPhone.set(true); }) << "propertyChange:isPhone";
    }
    void namedEventsAnnounceOnlyRealChanges() {
        QFETCH(ApAction, change);
        QFETCH(QString, event);
        AP* ap = AP::i();
        record(ap);
        change(ap);
        // The row's own event must come exactly once and last. Setting markup mode, for example,
        // logs TOOLBAR_COLOR_CHANGE and then IN_MARKUP_MODE_CHANGE.
        QCOMPARE(m_events.count(event), 1);
        QCOMPARE(m_events.last(), event);  // a derived property announces before the main one
        m_events.clear();
        // The second call must be silent throughout, derived properties included, so the whole log
        // is compared with an empty list.
        change(ap);  // the same value again
        QCOMPARE(m_events, QStringList());
    }

    // A value is stored before its event is sent, and a derived value before the event of the
    // property it follows. Listeners can therefore read AP directly instead of needing the value
    // in the event.
    void listenerSeesTheNewValue() {
        AP* ap = AP::i();
        // Both variables start with a value the checks below reject, so a listener that is never
        // called also fails the test.
        bool seen = true;
        quint32 colorSeen = 0;
        listen(ap, AP::IN_PAGE_SPREAD_MODE_CHANGE, [&](Event&) { seen = AP::i()->pageSpreadSet; }, this);
        listen(ap, AP::IN_MARKUP_MODE_CHANGE, [&](Event&) { colorSeen = AP::i()->toolbarColor; }, this);
        ap->pageSpreadSet.set(false);
        QVERIFY(!seen);
        ap->setInMarkupMode(true);
        QCOMPARE(colorSeen, 0xA85190u);
    }

    // Each row: the tool chosen first, then whether annotation mode is entered,
    // the resulting modes and tool bar colour, and the events of the last step.
    void annotationModes_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("enterAnnotationMode");
        QTest::addColumn<bool>("drawing");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<quint32>("toolbar");
        QTest::addColumn<QStringList>("events");
        // On entering the mode the tool bar colour changes first, then the flag of the current
        // tool, then the mode itself.
        QTest::newRow("enter with PEN") << "PEN" << true << true << false << false << 0x3498DBu
                                        << QStringList{AP::TOOLBAR_COLOR_CHANGE, AP::DRAWING_MODE_CHANGE,
                                                       AP::IN_ANNOTATION_MODE_CHANGE};
        // SYMBOL counts as a text tool, so text mode and symbol mode both go on, text first.
        // FREETEXT turns on text mode alone.
        QTest::newRow("enter with SYMBOL") << "SYMBOL" << true << false << true << true << 0x3498DBu
                                           << QStringList{AP::TOOLBAR_COLOR_CHANGE, AP::TEXT_MODE_CHANGE,
                                                          AP::SYMBOL_MODE_CHANGE, AP::IN_ANNOTATION_MODE_CHANGE};
        QTest::newRow("enter with FREETEXT") << "FREETEXT" << true << false << true << false << 0x3498DBu
                                             << QStringList{AP::TOOLBAR_COLOR_CHANGE, AP::TEXT_MODE_CHANGE,
                                                            AP::IN_ANNOTATION_MODE_CHANGE};
        // Choosing a tool outside annotation mode still sets its flags, but the tool bar keeps its
        // plain colour and sends no event.
        QTest::newRow("FREETEXT while off") << "FREETEXT" << false << false << true << false << 0x343434u
                                            << QStringList{AP::TEXT_MODE_CHANGE, AP::CURRENT_TOOL_CHANGE};
        QTest::newRow("SYMBOL while off") << "SYMBOL" << false << false << true << true << 0x343434u
                                          << QStringList{AP::TEXT_MODE_CHANGE, AP::SYMBOL_MODE_CHANGE,
                                                         AP::CURRENT_TOOL_CHANGE};
        QTest::newRow("ERASER while off") << "ERASER" << false << true << false << false << 0x343434u
                                          << QStringList{AP::DRAWING_MODE_CHANGE, AP::CURRENT_TOOL_CHANGE};
        // A name that is in neither tool list is accepted as the current tool and turns no mode
        // on.
        QTest::newRow("unknown tool while off") << "LASSO" << false << false << false << false << 0x343434u
                                                << QStringList{AP::CURRENT_TOOL_CHANGE};
    }
    void annotationModes() {
        QFETCH(QString, tool);
        QFETCH(bool, enterAnnotationMode);
        QFETCH(bool, drawing);
        QFETCH(bool, text);
        QFETCH(bool, symbol);
        QFETCH(quint32, toolbar);
        QFETCH(QStringList, events);
        AP* ap = AP::i();
        // Start from no tool mode at all.
        ap->setCurrentTool("NONE");
        QVERIFY(!ap->drawingMode && !ap->textMode && !ap->symbolMode);
        // Choosing the tool already turns its flags on. They are cleared by hand before recording
        // starts, since entering the mode would otherwise find them set and announce no flag
        // change.
        if (enterAnnotationMode) {
            ap->setCurrentTool(tool);
            ap->textMode.set(false);  // as before the tool was chosen
            ap->drawingMode.set(false);
            ap->symbolMode.set(false);
            record(ap);
            ap->setInAnnotationMode(true);
        } else {
            record(ap);
            ap->setCurrentTool(tool);
        }
        // The property converts to bool, but QCOMPARE does no conversion, so it is made explicit.
        QCOMPARE(bool(ap->drawingMode), drawing);
        QCOMPARE(bool(ap->textMode), text);
        QCOMPARE(bool(ap->symbolMode), symbol);
        QCOMPARE(ap->toolbarColor.get(), toolbar);
        QCOMPARE(m_events, events);
    }

    // Switching between a drawing and a text tool: the mode being switched on
    // announces first, the tool itself last.
    void switchingToolsAnnouncesInOrder_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("events");
        // PEN has drawing mode on. Text mode goes on, then drawing mode goes off, then the tool
        // changes, so a listener may for a moment see both flags set.
        QTest::newRow("PEN to FREETEXT") << "PEN" << "FREETEXT"
                                         << QStringList{AP::TEXT_MODE_CHANGE, AP::DRAWING_MODE_CHANGE,
                                                        AP::CURRENT_TOOL_CHANGE};
        QTest::newRow("FREETEXT to PEN") << "FREETEXT" << "PEN"
                                         << QStringList{AP::DRAWING_MODE_CHANGE, AP::TEXT_MODE_CHANGE,
                                                        AP::CURRENT_TOOL_CHANGE};
        // Nothing is switched on here, so only the switch-offs remain: text, then symbol, then the
        // tool.
        QTest::newRow("SYMBOL to unknown") << "SYMBOL" << "LASSO"
                                           << QStringList{AP::TEXT_MODE_CHANGE, AP::SYMBOL_MODE_CHANGE,
                                                          AP::CURRENT_TOOL_CHANGE};
        QTest::newRow("PEN to unknown") << "PEN" << "LASSO"
                                        << QStringList{AP::DRAWING_MODE_CHANGE, AP::CURRENT_TOOL_CHANGE};
    }
    void switchingToolsAnnouncesInOrder() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, events);
        AP* ap = AP::i();
        // AP starts without an active mode, so the first tool is set before recording to bring its
        // flags up. Its own events must not appear in the log.
        ap->setCurrentTool(from);
        record(ap);
        ap->setCurrentTool(to);
        QCOMPARE(m_events, events);
        QCOMPARE(ap->currentTool(), to);
    }

    void leavingAnnotationModeClearsTheModes() {
        AP* ap = AP::i();
        ap->setCurrentTool("SYMBOL");
        ap->setInAnnotationMode(true);
        record(ap);
        ap->setInAnnotationMode(false);
        QVERIFY(!ap->drawingMode && !ap->textMode && !ap->symbolMode);
        QCOMPARE(ap->toolbarColor.get(), 0x343434u);
        // The colour goes back first and the mode announces last, as on entering.
        // CURRENT_TOOL_CHANGE is absent: leaving the mode clears the flags but keeps SYMBOL as the
        // tool.
        QCOMPARE(m_events, QStringList({AP::TOOLBAR_COLOR_CHANGE, AP::TEXT_MODE_CHANGE, AP::SYMBOL_MODE_CHANGE,
                                        AP::IN_ANNOTATION_MODE_CHANGE}));
    }

    void markupModeSetsTheToolbarColour() {
        AP* ap = AP::i();
        record(ap);
        ap->setInMarkupMode(true);
        QCOMPARE(ap->toolbarColor.get(), 0xA85190u);
        QCOMPARE(m_events, QStringList({AP::TOOLBAR_COLOR_CHANGE, AP::IN_MARKUP_MODE_CHANGE}));
        // Markup mode is still on here. The colour follows the mode that was set last, with no
        // ranking between the two.
        ap->setInAnnotationMode(true);
        QCOMPARE(ap->toolbarColor.get(), 0x3498DBu);
        // Turning markup mode off gives the plain colour even in annotation mode.
        ap->setInMarkupMode(false);
        QCOMPARE(ap->toolbarColor.get(), 0x343434u);
        QVERIFY(ap->inAnnotationMode());
    }

    // The callback and the download both run once for each real change, in either direction: false
    // to false gives 0, to true 1, true again still 1, back to false 2.
    void devModeSignalsOnlyChanges() {
        AP* ap = AP::i();
        int signalled = 0, downloads = 0;
        ap->inDevModeChanged.add([&] { ++signalled; });
        ap->startHomepageDownload = [&] { ++downloads; };
        ap->setInDevMode(false);
        QCOMPARE(signalled, 0);
        ap->setInDevMode(true);
        QVERIFY(ap->inDevMode());
        ap->setInDevMode(true);
        ap->setInDevMode(false);
        QCOMPARE(signalled, 2);
        QCOMPARE(downloads, 2);
    }

    void customerLookFollowsTheAccountFlag() {
        AP* ap = AP::i();
        QVERIFY(!ap->isKolwenStyle());
        ap->qvStyle = true;
        // The flag was changed after AP was made, so isKolwenStyle() has to look at it on each
        // call and not remember an earlier answer.
        QVERIFY(ap->isKolwenStyle());
    }

    void deviceProperties_data() {
        QTest::addColumn<QString>("osVersion");
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<int>("comparedWith41");
        // The second number decides against 4.1: in 4.4.2 it is 4, above 1, which gives 1; in
        // 4.0.3 it is 0, which gives -1.
        QTest::newRow("4.4.2") << "4.4.2" << true << 1;
        QTest::newRow("4.0.3") << "4.0.3" << true << -1;
        // Without digits there is no version at all, so the last column is not used in this row.
        QTest::newRow("no digits") << "Pie" << false << 0;
    }
    void deviceProperties() {
        QFETCH(QString, osVersion);
        QFETCH(bool, hasVersion);
        QFETCH(int, comparedWith41);
        AP* ap = AP::i();
        ap->applyDeviceProperties("Android", osVersion, "samsung", "GT-I9300");
        QCOMPARE(ap->osversion.has_value(), hasVersion);
        if (hasVersion) QCOMPARE(ap->osversion->compareTo(Version("4.1")), comparedWith41);
        // The raw text is kept even when no version could be read from it, as in "Android Pie".
        QCOMPARE(ap->osNameAndVersion, "Android " + osVersion);
        QCOMPARE(ap->deviceName, QString("samsung GT-I9300"));
    }

    void freshInstanceAfterReset() {
        AP* first = AP::i();
        first->pageSpreadSet.set(false);
        // first points to a destroyed object from here on and must not be used. The new instance
        // is known by its starting value, since it could happen to get the same address as the old
        // one.
        AP::resetForTests();
        QVERIFY(AP::i()->pageSpreadSet);
    }
};

// Defines a static object whose constructor adds a factory to the registry before main() starts.
// The factory calls new TestAP, so the class needs a constructor without arguments.
FOUNDATION_TEST(TestAP)
#include "tst_ap.moc"
