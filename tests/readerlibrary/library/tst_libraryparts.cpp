// The parts of the library road on their own: the action button's state
// table, the details popup acting on that state (not its label) and
// following a download, the cover pager's manifest rules and fallbacks, the
// delete choices, the bookshelf's order, settings button, wheel and import,
// and the bookshelf settings callout's stored choice.
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include "LibraryFixture.h"
#include "TestHttpServer.h"
#include "platform/core/EventDispatcher.h"
#include "platform/ui/ImageDisplay.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/ViewNavigator.h"
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/components/AppBar.h"
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/components/ToolbarButton.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/pubstore/callouts/BookshelfSettingsCallout.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/pubstore/pubDetails/DeleteActionPopup.h"
#include "readerlibrary/pubstore/pubDetails/Preview.h"
#include "readerlibrary/pubstore/pubDetails/PubActionButton.h"
#include "readerlibrary/pubstore/pubDetails/PublicationDetails.h"
#include "readerlibrary/pubstore/renderers/PubDataGroupBase.h"
#include "readerlibrary/pubstore/views/BookshelfView.h"
#include "readerlibrary/utils/C.h"

// Lets a state travel through the test tables, which keep their cells as QVariant. It has to stand
// at global scope, before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(PubActionButton::State)

namespace {
using PubPtr = std::shared_ptr<PublicationModel>;

// Builds a model that is neither ready nor downloading, unless the test sets more. The id is the
// hash of the guid brought into 1 to 100000, so it is never 0. Without a url the issue points at
// the local machine, so a test without a server of its own asks no outside host.
PubPtr issue(const QString& guid, const QString& url = {}) {
    auto p = std::make_shared<PublicationModel>();
    p->setId(qHash(guid) % 100000 + 1);
    p->setGuid(guid);
    p->setName(QStringLiteral("Issue ") + guid.left(4));
    p->setUrl(url.isEmpty() ? QStringLiteral("http://127.0.0.1:9/content/%1/%1.zip").arg(guid) : url);
    return p;
}

// Pads n with zeros to twelve digits, so uuid(7) ends in 000000000007. Equal numbers give equal
// guids, also across tests; that does no harm because each test gets a new storage folder.
QString uuid(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// The cast is unchecked: the presenter in place has to be a RecordingAlertPresenter. The list is
// returned by value, so a caller has to ask again to see later alerts.
QList<RecordingAlertPresenter::Alert> alerts() {
    return static_cast<RecordingAlertPresenter*>(C::alertPresenter())->alerts;
}

// Encodes a small one-coloured picture in memory, so the test server can send a real image without
// a file on disk.
QByteArray png(QColor c) {
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// Writes an issue folder as a download leaves it: the marker file and the folder.
void putOnDevice(const QString& storage, const PubPtr& p) {
    // The folder has to exist before the page in it can be opened for writing. A failed check in
    // this helper returns from the helper only, and the test goes on with the failure recorded.
    QDir(storage).mkpath(p->guid());
    QFile marker(QDir(storage).filePath(p->guid() + QStringLiteral(".xml")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("<manifest/>");
    QFile page(QDir(storage).filePath(p->guid() + QStringLiteral("/page_0001.swf")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("FWS");
}
}  // namespace

// Each test calls fx.setUp itself, because the look and device often come from the data row.
// Popups are made with new and can delete themselves once closed, so tests that look at one after
// a click hold it in a QPointer as well.
class TestLibraryParts : public QObject {
    Q_OBJECT
    LibraryFixture fx;

    // The issue is set before opening, so the popup's first layout and button state already belong
    // to it. Whether the issue is ready at this moment also decides if the favourite and trash row
    // is shown. The event round lets the layout settle before a test clicks or measures.
    PublicationDetails* openDetails(const PubPtr& pub) {
        auto* d = new PublicationDetails;
        d->pub = pub;
        d->open(nullptr, true);
        QApplication::processEvents();
        return d;
    }

private slots:
    // Qt Test calls this after every data row, also when a check failed and left the test function
    // early, so no popup or store reaches the next row.
    void cleanup() { fx.tearDown(); }

    // ---- the action button's table

    void actionButtonFollowsTheTable_data() {
        // Each row gives the inputs (ready, status, look) and the three results expected from
        // them: state, text key and fill colour.
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("kolwen");
        QTest::addColumn<PubActionButton::State>("state");
        QTest::addColumn<QString>("labelKey");
        QTest::addColumn<quint32>("color");
        // brand is the colour that setUp passes to applyAccountLook; a change there has to be made
        // here too. blue takes its place in the customer look, while grey is used in both looks.
        const quint32 brand = 0x3498DB, grey = 0xBDC3C7, blue = 0x00509F;
        using S = PubActionButton::State;
        QTest::newRow("ready") << true << "" << false << S::View << "store.button.view" << brand;
        // Being ready outranks any status: an issue that can be read shows View even while a
        // download of it runs, is paused or is set aside.
        QTest::newRow("ready while downloading")
            << true << "downloading" << false << S::View << "store.button.view" << brand;
        QTest::newRow("ready while paused")
            << true << "paused" << false << S::View << "store.button.view" << brand;
        QTest::newRow("paused") << false << "paused" << false << S::Paused << "downloading.Paused" << grey;
        QTest::newRow("downloading") << false << "downloading" << false << S::PleaseWait
                                     << "downloading.PleaseWait" << brand;
        QTest::newRow("starting") << false << "starting" << false << S::PleaseWait << "downloading.PleaseWait"
                                  << brand;
        QTest::newRow("queued") << false << "queued" << false << S::Queued
                                << "storefront.item.downloadingStatus" << grey;
        // A completed status alone is not enough to read the issue. Without the ready mark the
        // button offers the download again.
        QTest::newRow("completed, not ready")
            << false << "completed" << false << S::Download << "store.button.download" << brand;
        QTest::newRow("not downloading")
            << false << "" << false << S::Download << "store.button.download" << brand;
        // A status the table doesn't know falls through to Download, so the user is not left with
        // a button that does nothing.
        QTest::newRow("unknown status")
            << false << "download_error" << false << S::Download << "store.button.download" << brand;
        QTest::newRow("set aside") << false << "set_aside" << false << S::SetAside << "downloading.SetAside"
                                   << brand;
        QTest::newRow("ready while set aside")
            << true << "set_aside" << false << S::View << "store.button.view" << brand;
        QTest::newRow("customer look, ready") << true << "" << true << S::View << "store.button.view" << blue;
        QTest::newRow("customer look, downloading")
            << false << "downloading" << true << S::PleaseWait << "downloading.PleaseWait" << blue;
        QTest::newRow("customer look, download")
            << false << "" << true << S::Download << "store.button.download" << blue;
        // Paused and queued stay grey in the customer look; the blue replaces the brand colour
        // only.
        QTest::newRow("customer look, paused")
            << false << "paused" << true << S::Paused << "downloading.Paused" << grey;
        QTest::newRow("customer look, queued")
            << false << "queued" << true << S::Queued << "storefront.item.downloadingStatus" << grey;
    }
    void actionButtonFollowsTheTable() {
        QFETCH(bool, ready);
        QFETCH(QString, status);
        QFETCH(bool, kolwen);
        QFETCH(PubActionButton::State, state);
        QFETCH(QString, labelKey);
        QFETCH(quint32, color);
        fx.setUp(true, true, false, kolwen);
        auto p = issue(uuid(1));
        p->setIsReadyToView(ready);
        p->setStatus(status);
        PubActionButton b;
        b.setPub(p);
        QCOMPARE(b.state(), state);
        QCOMPARE(b.text(), RM::s(labelKey));
        // If a key had no text, both sides of the comparison above could be empty and still be
        // equal, so the text is checked on its own.
        QVERIFY(!b.text().isEmpty());
        QCOMPARE(b.fillColor(), color);
        // The button is enabled in every state, also in those where a tap does nothing. Ignoring
        // such a tap is therefore up to the popup, which the details tests check.
        QVERIFY(b.isEnabled());
        // A reset issue (after a deletion) shows the download label at the next computation.
        p->setIsReadyToView(false);
        p->setStatus(QString());
        // Asks for the computation directly, so the result doesn't depend on which of the setters
        // above sends a notice.
        b.setActionButtonState();
        QCOMPARE(b.state(), PubActionButton::State::Download);
        QCOMPARE(b.text(), RM::s("store.button.download"));
    }

    // Separates two things: setting the same issue again costs no computation, and a changed brand
    // colour shows only once a computation is made.
    void actionButtonComputesOncePerIssueAndReadsTheBrandColourEachTime() {
        fx.setUp();
        auto p = issue(uuid(2));
        PubActionButton b;
        int notices = 0;
        // Counts only notices about the property "pub"; other property changes of the button pass
        // through the same listener and are ignored.
        listen(&b, PropertyChangeEvent::Type, [&](Event& e) {
            if (static_cast<PropertyChangeEvent&>(e).property() == QLatin1String("pub")) ++notices;
        });
        // The constructor may already have computed, so the count is taken relative to this value.
        const int before = b.computeCount();
        b.setPub(p);
        // The same pointer again: no second computation and no second notice, which the two counts
        // below confirm.
        b.setPub(p);
        QCOMPARE(b.computeCount(), before + 1);
        QCOMPARE(notices, 1);
        Colors::BRAND_COLOR.set(0x123456);
        // The button keeps the colour of its last computation. After the set to 0x123456 it still
        // gives 0x3498DB, and only setActionButtonState picks up the new value.
        QCOMPARE(b.fillColor(), quint32(0x3498DB));
        b.setActionButtonState();
        QCOMPARE(b.fillColor(), quint32(0x123456));
    }

    // ---- the details popup

    // The popup acts on the button's state: whatever the labels read (a
    // publisher's texts that make download read like view, or a missing
    // text), Download downloads and View views.
    void detailsActOnTheButtonStateNotItsLabel_data() {
        // "keep" is a marker that leaves the loaded text alone. The null string of the last row
        // stands for a missing text.
        QTest::addColumn<QString>("downloadText");
        QTest::newRow("texts of the bundle") << QString("keep");
        QTest::newRow("download reads like view") << QString("Read");
        QTest::newRow("download text missing") << QString();
    }
    void detailsActOnTheButtonStateNotItsLabel() {
        QFETCH(QString, downloadText);
        fx.setUp();
        // Has to come after setUp, which loads the bundles, and before the popup opens, so that
        // the button's first computation already reads the replaced text.
        if (downloadText != QLatin1String("keep"))
            ResourceManager::instance().setString(RM::EN_US, RM::BUNDLE, "store.button.download",
                                                  downloadText);
        auto p = issue(uuid(3));
        auto* d = openDetails(p);
        // Turns null by itself if the popup is deleted, so the later checks never touch a dangling
        // pointer.
        QPointer<PublicationDetails> guard = d;
        QStringList sent;
        // Both kinds of event go into one list. Comparing the whole list therefore checks the
        // order too, and that no unwanted event came along.
        for (const QString& type : {PubEvent::VIEW, PubEvent::DOWNLOAD_PUB})
            listen(d, type, [&sent](Event& e) { sent << e.type(); });
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::Download);
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        QCOMPARE(sent, QStringList{PubEvent::DOWNLOAD_PUB});
        QVERIFY(guard && d->isOpen());
        // Paused, please wait and queued do nothing.
        for (const QString& status : {DownloadStatus::QUEUED, DownloadStatus::STARTING,
                                      DownloadStatus::DOWNLOADING, DownloadStatus::PAUSED}) {
            // None of these taps may add an event, so the list compared after the loop still holds
            // just the one download request from the first tap.
            p->setStatus(status);
            QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        }
        QCOMPARE(sent, QStringList{PubEvent::DOWNLOAD_PUB});
        QVERIFY(guard && d->isOpen());
        // Ready at the next notice: View sends the view request and closes.
        p->setIsReadyToView(true);
        // The changed percentage is the notice that makes the popup compute its button again. The
        // test doesn't rely on the ready mark alone to do that.
        p->setPercentDownloaded(40);
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::View);
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        QCOMPARE(sent, (QStringList{PubEvent::DOWNLOAD_PUB, PubEvent::VIEW}));
        // Closing may need further turns of the event loop, and the popup may be deleted
        // afterwards. Either end is accepted.
        QTRY_VERIFY(!guard || !guard->isOpen());
    }

    // A tap on a download set aside asks for the download again, which
    // resumes it; the popup stays.
    void setAsideDownloadResumesOnTap() {
        fx.setUp();
        auto p = issue(uuid(4));
        // Set before the popup opens, so the first computed state is already SetAside and no
        // notice is needed.
        p->setStatus(DownloadStatus::SET_ASIDE);
        auto* d = openDetails(p);
        QPointer<PublicationDetails> guard = d;
        QStringList sent;
        listen(d, PubEvent::DOWNLOAD_PUB, [&sent](Event& e) { sent << e.type(); });
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::SetAside);
        QTest::mouseClick(d->actionBtn, Qt::LeftButton);
        // Exactly one plain download request: the popup has no separate event for resuming.
        QCOMPARE(sent, QStringList{PubEvent::DOWNLOAD_PUB});
        QVERIFY(guard && d->isOpen());
    }

    // progressShown is true only for the statuses in which a download is waiting or moving. Paused
    // hides the progress row although 42 percent are already there.
    void detailsFollowTheDownload_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("progressShown");
        QTest::newRow("queued at 0") << "queued" << 0 << true;
        QTest::newRow("starting") << "starting" << 3 << true;
        QTest::newRow("downloading") << "downloading" << 42 << true;
        QTest::newRow("paused") << "paused" << 42 << false;
        QTest::newRow("completed") << "completed" << 100 << false;
        QTest::newRow("not downloading") << "" << 0 << false;
    }
    void detailsFollowTheDownload() {
        QFETCH(QString, status);
        QFETCH(int, percent);
        QFETCH(bool, progressShown);
        fx.setUp();
        auto p = issue(uuid(4));
        auto* d = openDetails(p);
        // An issue that is neither downloading nor ready shows neither row, so whatever appears
        // later comes from the changes below.
        QVERIFY(!d->progressGroup->isVisibleTo(d));
        QVERIFY(!d->actionGroup->isVisibleTo(d));
        // Paused and completed are reached by way of downloading. The progress row then has a
        // reason to be on show first, and the test sees that it is hidden again.
        p->setStatus(status == "paused" || status == "completed" ? QStringLiteral("downloading") : status);
        // Starts from a neighbouring value so that the final call is a real change and gives a
        // notice: 42 is reached from 41, 100 from 99, and 0 from 1.
        p->setPercentDownloaded(percent == 0 ? 1 : percent - 1);
        p->setStatus(status);
        p->setPercentDownloaded(percent);
        QApplication::processEvents();
        QCOMPARE(d->progressGroup->isVisibleTo(d), progressShown);
        if (progressShown) {
            QCOMPARE(d->percentLabel->text(), QString::number(percent) + "%");
            // Whole-number division, as in the popup: a background 250 wide at 3 percent gives 750
            // / 100 = 7.
            QCOMPARE(d->progressWidth(), d->progressBackground->width() * percent / 100);
        }
        // The expected state comes from the same static rule the button uses; the table test above
        // checks the rule itself. Here it matters only that the popup kept up with the model.
        QCOMPARE(d->actionBtn->state(), PubActionButton::stateFor(*p));
        // The issue becomes ready: the favourite and trash row stays hidden in this popup.
        p->setIsReadyToView(true);
        // Picks a value that surely differs from the present one, 99 after 100 and otherwise 100,
        // so that a notice is sent and the popup looks at the ready mark.
        p->setPercentDownloaded(p->percent_downloaded() == 100 ? 99 : 100);
        // The row's visibility is settled when the popup opens. An issue that was ready at opening
        // does show it, as the next test checks.
        QVERIFY(!d->actionGroup->isVisibleTo(d));
        QCOMPARE(d->actionBtn->state(), PubActionButton::State::View);
    }

    void deletedIssueClosesTheDetailsWithItsNotice() {
        fx.setUp();
        auto p = issue(uuid(5));
        // Ready before opening, which is what brings up the favourite and trash row in this popup.
        p->setIsReadyToView(true);
        auto* d = openDetails(p);
        QVERIFY(d->actionGroup->isVisibleTo(d));
        QVERIFY(d->favoriteBtn && d->trashBtn);
        bool commit = false;
        QVariant data;
        // commit tells a confirmed closing from a mere dismissal, and data carries the result.
        // Both are copied out because the test checks them after the handler has returned.
        d->closed.add([&](bool c, const QVariant& v) {
            commit = c;
            data = v;
        });
        // Deleted by another road (the automatic deletion): the popup closes too.
        PubEvent deleted(p, PubEvent::PUB_DELETED);
        // Sent at the model and not at the popup, which has to be listening to its issue. The
        // checks follow without waiting, so closing must have been reported before this call
        // returns.
        dispatchEvent(p.get(), deleted);
        QVERIFY(commit);
        // The result is a shared pointer to an event, not a pointer to the local one above, so a
        // receiver may keep it after the dispatch. A value of any other type would give null here.
        auto notice = data.value<std::shared_ptr<PubEvent>>();
        QVERIFY(notice);
        QCOMPARE(notice->type(), PubEvent::PUB_DELETED);
        QCOMPARE(notice->pub, p);
    }

    // The two looks show the mark in different ways: the customer look changes the button's
    // opacity from 0.5 to 1.0, the own look swaps the icon.
    void favouriteTapFlipsTheMark_data() {
        QTest::addColumn<bool>("kolwen");
        QTest::newRow("own look") << false;
        QTest::newRow("customer look") << true;
    }
    void favouriteTapFlipsTheMark() {
        QFETCH(bool, kolwen);
        fx.setUp(true, true, false, kolwen);
        auto p = issue(uuid(6));
        // Without the ready mark at opening the favourite button would be hidden and could not be
        // clicked.
        p->setIsReadyToView(true);
        auto* d = openDetails(p);
        if (kolwen)
            QCOMPARE(d->favoriteAlpha(), 0.5);
        else
            QCOMPARE(d->favoriteBtn->iconSource(), Assets::likeBigMulti());
        QTest::mouseClick(d->favoriteBtn, Qt::LeftButton);
        // The model itself has to change, not only the look of the button, because other views
        // read the mark from there.
        QVERIFY(p->favorite());
        if (kolwen)
            QCOMPARE(d->favoriteAlpha(), 1.0);
        else
            QCOMPARE(d->favoriteBtn->iconSource(), Assets::likeFilledBigMulti());
    }

    // ---- the cover pager

    void previewManifestRules_data() {
        // Each row feeds one manifest and one screen density to the parser. When readable is
        // false, the row also expects left to right and no pictures.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QStringList>("pictures");
        const QString b = "http://h/c/";
        // The text of the first entry is ignored: cover.png becomes 1_160dpi.png, a name built
        // from the density. Later entries keep their own names and are only put behind the base
        // address.
        QTest::newRow("three, left to right")
            << QByteArray(
                   "<preview><PreviewImage>cover.png</PreviewImage><PreviewImage>2.png</PreviewImage>"
                   "<PreviewImage>3.png</PreviewImage></preview>")
            << 160 << true << false << QStringList{b + "1_160dpi.png", b + "2.png", b + "3.png"};
        // The word false is matched without regard to case. A density of 320 asks for the @2x
        // file.
        QTest::newRow("FALSE in capitals reads right to left")
            << QByteArray("<x LeftToRightReading=\"FALSE\"><PreviewImage>a</PreviewImage></x>") << 320 << true
            << true << QStringList{b + "1@2x.png"};
        // Only the word false turns the direction. A 0 here, or the no in the next row, leaves
        // left to right.
        QTest::newRow("0 reads left to right")
            << QByteArray("<x LeftToRightReading=\"0\"><PreviewImage>a</PreviewImage></x>") << 240 << true
            << false << QStringList{b + "1_240dpi.png"};
        // An empty first entry still counts as the first picture, since its text isn't used
        // anyway. A name with a subfolder is allowed as long as it stays inside the issue.
        QTest::newRow("no reads left to right, 480 and 640")
            << QByteArray(
                   "<x LeftToRightReading=\"no\"><PreviewImage/><PreviewImage>p/2.png</PreviewImage></x>")
            << 480 << true << false << QStringList{b + "1@3x.png", b + "p/2.png"};
        // A density below 160 has no file of its own and takes the 160 one.
        QTest::newRow("120 takes the 160 file") << QByteArray("<x><PreviewImage>a</PreviewImage></x>") << 120
                                                << true << false << QStringList{b + "1_160dpi.png"};
        QTest::newRow("640") << QByteArray("<x><PreviewImage>a</PreviewImage></x>") << 640 << true << false
                             << QStringList{b + "1@4x.png"};
        // Only direct children of the root named PreviewImage count. The one nested in g is
        // skipped and doesn't use up the first place, so the entry after it still becomes
        // 1_160dpi.png.
        QTest::newRow("nested and other elements are ignored")
            << QByteArray(
                   "<x><Other>o</Other><g><PreviewImage>deep.png</PreviewImage></g>"
                   "<PreviewImage>1</PreviewImage></x>")
            << 160 << true << false << QStringList{b + "1_160dpi.png"};
        // An empty list is still a readable manifest, and the reading direction is taken from it
        // all the same.
        QTest::newRow("no pictures") << QByteArray("<x LeftToRightReading=\"false\"/>") << 160 << true << true
                                     << QStringList{};
        // A parent step, a full address and a leading slash are each dropped without refusing the
        // manifest: of five entries the first and ok.png remain, in their order.
        QTest::newRow("names leaving the issue are left out")
            << QByteArray(
                   "<x><PreviewImage>1</PreviewImage><PreviewImage>../other/2.png</PreviewImage>"
                   "<PreviewImage>http://evil/3.png</PreviewImage><PreviewImage>/etc/4.png</PreviewImage>"
                   "<PreviewImage>ok.png</PreviewImage></x>")
            << 160 << true << false << QStringList{b + "1_160dpi.png", b + "ok.png"};
        // The check has to look at the decoded name, and to decode more than once: %252e becomes
        // %2e and only then a dot. Encoded slashes, backslashes and colons count as well. Of eight
        // entries two remain, and my%20page.png keeps its encoding in the address.
        QTest::newRow("names leaving the issue once decoded are left out")
            << QByteArray(
                   "<x><PreviewImage>1</PreviewImage><PreviewImage>%2e%2e/x.png</PreviewImage>"
                   "<PreviewImage>a/%2E%2E/%2e%2e/y.png</PreviewImage><PreviewImage>%252e%252e/z.png</PreviewImage>"
                   "<PreviewImage>%2fetc/w.png</PreviewImage><PreviewImage>..%5cv.png</PreviewImage>"
                   "<PreviewImage>http%3a//evil/u.png</PreviewImage><PreviewImage>my%20page.png</PreviewImage></x>")
            << 160 << true << false << QStringList{b + "1_160dpi.png", b + "my%20page.png"};
        // A broken manifest is refused as a whole; the entries read before the error are not
        // handed out.
        QTest::newRow("not well-formed")
            << QByteArray("<x><PreviewImage>2.png</x>") << 160 << false << false << QStringList{};
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n") << 160 << false << false << QStringList{};
        // Grows by whole elements until it is over the limit and is then closed properly. The text
        // is well-formed, so its size is the only reason to refuse it.
        QByteArray huge = "<x>";
        while (huge.size() <= Preview::MAX_MANIFEST_BYTES) huge += "<PreviewImage>2.png</PreviewImage>";
        huge += "</x>";
        QTest::newRow("huge") << huge << 160 << false << false << QStringList{};
    }
    void previewManifestRules() {
        QFETCH(QByteArray, xml);
        QFETCH(int, dpi);
        QFETCH(bool, readable);
        QFETCH(bool, rightToLeft);
        QFETCH(QStringList, pictures);
        // Starts as the opposite of the expected value, so the test passes only if the parser
        // writes the direction, also when it refuses the manifest.
        bool rtl = !rightToLeft;
        QStringList got;
        QCOMPARE(Preview::parseManifest(xml, "http://h/c/", dpi, &rtl, &got), readable);
        QCOMPARE(rtl, rightToLeft);
        QCOMPARE(got, pictures);
    }

    // The pager against a content server: turners by reading direction,
    // the indicator, and the fallbacks when the manifest or the first
    // picture is missing.
    void previewPagesAndFallsBack_data() {
        // state and pictures describe what the pager made of the manifest; shown names the file
        // that ends up on screen, which can be a fallback.
        QTest::addColumn<QByteArray>("manifest");  // empty: 404
        QTest::addColumn<bool>("firstPictureServed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");  // the file finally on show, "" for none
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("three pictures")
            << QByteArray(
                   "<m><PreviewImage>x</PreviewImage><PreviewImage>2.png</PreviewImage>"
                   "<PreviewImage>3.png</PreviewImage></m>")
            << true << Preview::PREVIEW << "1_160dpi.png" << 3 << false;
        QTest::newRow("three pictures, right to left")
            << QByteArray(
                   "<m "
                   "LeftToRightReading='false'><PreviewImage>x</PreviewImage><PreviewImage>2.png</"
                   "PreviewImage>"
                   "<PreviewImage>3.png</PreviewImage></m>")
            << true << Preview::PREVIEW << "1_160dpi.png" << 3 << true;
        QTest::newRow("one picture") << QByteArray("<m><PreviewImage>x</PreviewImage></m>") << true
                                     << Preview::PREVIEW << "1_160dpi.png" << 1 << false;
        // Without a usable manifest the pager goes to the single state, shows showcase.png and
        // keeps its picture list empty. A malformed manifest ends the same way.
        QTest::newRow("no manifest") << QByteArray() << true << Preview::SINGLE << "showcase.png" << 0
                                     << false;
        QTest::newRow("malformed manifest")
            << QByteArray("<m><PreviewImage>") << true << Preview::SINGLE << "showcase.png" << 0 << false;
        // A missing first picture is a smaller failure: showcase.png stands in for it, but the
        // pager stays in the preview state and both pages can still be turned.
        QTest::newRow("first picture missing")
            << QByteArray("<m><PreviewImage>x</PreviewImage><PreviewImage>2.png</PreviewImage></m>") << false
            << Preview::PREVIEW << "showcase.png" << 2 << false;
    }
    void previewPagesAndFallsBack() {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, firstPictureServed);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        QFETCH(int, pictures);
        QFETCH(bool, rightToLeft);
        fx.setUp();
        // Declared before the pager, so it is destroyed after it and the pager never outlives the
        // server it loads from.
        TestHttpServer server;
        QVERIFY(server.listen());
        const QString guid = uuid(7);
        const QByteArray dir = "/content/" + guid.toUtf8() + "/";
        // With an empty manifest no route is added, and the server's answer for unknown paths
        // plays the missing file.
        if (!manifest.isEmpty())
            server.route(dir + "preview_manifest.xml", TestHttpResponse::text(manifest, 200, "text/xml"));
        TestHttpResponse picture;
        picture.body = png(Qt::red);
        picture.addHeader("Content-Type", "image/png");
        if (firstPictureServed) server.route(dir + "1_160dpi.png", picture);
        server.route(dir + "2.png", picture);
        server.route(dir + "3.png", picture);
        server.route(dir + "showcase.png", picture);
        // The manifest and pictures are looked for in the folder of the issue's own address, so
        // the zip has to lie in the same folder as the routes above. The zip itself gets no route.
        auto p = issue(guid, server.url(QString::fromUtf8(dir) + guid + ".zip").toString());
        Preview pager;
        pager.show();
        pager.setPub(p);
        // Becomes true also when the manifest is missing or broken, so one wait serves every row.
        QTRY_VERIFY(pager.manifestHandled());
        QCOMPARE(pager.currentState(), state);
        QCOMPARE(pager.imageList().size(), pictures);
        QCOMPARE(pager.isArabic(), rightToLeft);
        QTRY_VERIFY_WITH_TIMEOUT(pager.img->isLoaded(), 5000);
        QCOMPARE(QUrl(pager.img->source()).fileName(), shown);
        // The text of the first entry is never asked for.
        QCOMPARE(server.requestCount(dir + "x"), 0);
        if (state == Preview::SINGLE) {
            // Waits two fade times before checking, so an indicator that was wrongly fading in
            // would be visible by now.
            QTest::qWait(Preview::FADE_MS * 2);
            QVERIFY(!pager.pageIndicator->isVisible());
            return;
        }
        QTRY_VERIFY(pager.pageIndicator->isVisible());
        // With three pictures this reads "1 of 3" in the loaded language: shown to the user the
        // count starts at 1, while currentIndex starts at 0.
        QCOMPARE(pager.pageIndicatorLbl->text(), QString("1 %1 %2").arg(RM::s("general.of")).arg(pictures));
        // The buttons keep their places on screen and change their meaning: in a right-to-left
        // issue the left one goes to the next page.
        SimpleButton* forward = rightToLeft ? pager.turnLeft : pager.turnRight;
        SimpleButton* back = rightToLeft ? pager.turnRight : pager.turnLeft;
        // On the first page there is nothing to go back to, and with a single picture there is
        // nothing ahead either.
        QVERIFY(!back->isEnabled());
        QCOMPARE(forward->isEnabled(), pictures > 1);
        if (pictures == 1) return;
        QTest::mouseClick(forward, Qt::LeftButton);
        // The index changes at once with the click, while the picture and the label follow later
        // and so are waited for below.
        QCOMPARE(pager.currentIndex(), 1);
        QTRY_COMPARE(QUrl(pager.currentSource.get()).fileName(), QString("2.png"));
        // Both conditions are tested together, because the first picture is itself loaded and
        // would satisfy isLoaded alone before the new one arrives.
        QTRY_VERIFY(pager.img->isLoaded() && QUrl(pager.img->source()).fileName() == "2.png");
        QTRY_COMPARE(pager.pageIndicatorLbl->text(),
                     QString("2 %1 %2").arg(RM::s("general.of")).arg(pictures));
        QVERIFY(back->isEnabled());
    }

    // The first preview picture is seen whole in the details popup, where
    // the second one is: nothing of it lies outside its area or under the
    // page indicator.
    // In a narrow window the details popup keeps within the window and shows
    // its title, texts and buttons whole (the cover goes above them).
    void detailsFitTheWindow_data() {
        // 900 by 640 is the size setUp gives the stage. The second size is narrower and higher,
        // which forces the stacked layout.
        QTest::addColumn<QSize>("window");
        QTest::newRow("wide") << QSize(900, 640);
        QTest::newRow("narrow, portrait") << QSize(420, 740);
    }
    void detailsFitTheWindow() {
        QFETCH(QSize, window);
        fx.setUp();
        // Resized before the popup opens, so the popup picks its layout for this window and not
        // for the default one.
        fx.stage->resize(window);
        QApplication::processEvents();
        auto p = issue(uuid(12));
        p->setName(QStringLiteral("Kelbrin Tagblatt, Christmas Eve"));
        p->setDescription(QStringLiteral("The Christmas Eve edition: the new harbour bridge, the winter choir."));
        auto* d = openDetails(p);
        // Leaves time for layout passes that are posted for a later turn of the event loop; the
        // positions are measured only once.
        QTest::qWait(50);
        // The popup's place in stage coordinates. mapTo needs the stage to be an ancestor of the
        // popup.
        const QRect popup(d->mapTo(fx.stage.get(), QPoint(0, 0)), d->size());
        QVERIFY2(fx.stage->rect().contains(popup), qPrintable(QStringLiteral("popup at %1,%2 %3x%4")
                                                                 .arg(popup.x()).arg(popup.y())
                                                                 .arg(popup.width()).arg(popup.height())));
        // The casts give the list one element type, without which the loop over it would not
        // compile.
        for (QWidget* part : {static_cast<QWidget*>(d->title), static_cast<QWidget*>(d->subTitle),
                              static_cast<QWidget*>(d->description), static_cast<QWidget*>(d->actionBtn),
                              static_cast<QWidget*>(d->favoriteBtn), static_cast<QWidget*>(d->trashBtn),
                              static_cast<QWidget*>(d->cover)}) {
            // The issue isn't ready, so the favourite and trash row is hidden, and the place of a
            // hidden part says nothing.
            if (!part->isVisibleTo(d)) continue;
            const QRect r(part->mapTo(d, QPoint(0, 0)), part->size());
            QVERIFY2(d->rect().contains(r), qPrintable(part->objectName() + QStringLiteral(" is cut off")));
            if (auto* label = qobject_cast<QLabel*>(part))  // its text is not wider than the label
                QVERIFY2(label->wordWrap() || label->sizeHint().width() <= label->width(),
                         qPrintable(label->text()));
        }
        // Also leaves a picture for each size, such as details-420x740.png, for a look by eye.
        fx.screenshot(QStringLiteral("details-%1x%2").arg(window.width()).arg(window.height()));
    }

    void detailsShowTheFirstPreviewPictureWhole() {
        fx.setUp();
        TestHttpServer server;
        QVERIFY(server.listen());
        const QString guid = uuid(9);
        const QByteArray dir = "/content/" + guid.toUtf8() + "/";
        // The first entry reads 1.png, but at the test density of 160 the pager asks for
        // 1_160dpi.png, which is why that is the name routed below.
        server.route(dir + "preview_manifest.xml",
                     TestHttpResponse::text("<m><PreviewImage>1.png</PreviewImage><PreviewImage>2.png</PreviewImage></m>",
                                            200, "text/xml"));
        // Pictures of a page's shape, taller than wide, as the publisher sends them.
        auto page = [](QColor c) {
            // A format without transparency and a single colour, so that a pixel on screen can be
            // compared exactly with the colour sent.
            QImage img(200, 260, QImage::Format_RGB32);
            img.fill(c);
            QByteArray bytes;
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
            TestHttpResponse r;
            r.body = bytes;
            r.addHeader("Content-Type", "image/png");
            return r;
        };
        server.route(dir + "1_160dpi.png", page(Qt::red));
        server.route(dir + "2.png", page(Qt::blue));
        auto p = issue(guid, server.url(QString::fromUtf8(dir) + guid + ".zip").toString());
        auto* d = openDetails(p);
        Preview* cover = d->cover;
        QTRY_VERIFY_WITH_TIMEOUT(cover->img->isLoaded() && cover->pageIndicator->isVisible(), 5000);
        // While the fade runs the picture is mixed with what lies behind it, and the exact colour
        // test would fail.
        QTest::qWait(Preview::FADE_MS + 50);
        // Checks twice: first by geometry that the picture lies inside its area and the cover and
        // clear of the indicator, then by pixels that nothing else is painted over it. The
        // geometry alone wouldn't notice a widget lying on top.
        const auto shownWhole = [&](QColor colour) {
            QApplication::processEvents();
            // drawnRect is the part of the image widget the picture fills, in that widget's own
            // coordinates. Everything is brought into the popup's coordinates before it is
            // compared.
            const QRect drawn(cover->img->mapTo(d, cover->img->drawnRect().topLeft()),
                              cover->img->drawnRect().size());
            const QRect indicator(cover->pageIndicator->mapTo(d, QPoint(0, 0)), cover->pageIndicator->size());
            const QRect area(cover->img->parentWidget()->mapTo(d, QPoint(0, 0)),
                             cover->img->parentWidget()->size());
            if (drawn.isEmpty() || !area.contains(drawn) || drawn.intersects(indicator) ||
                !QRect(cover->mapTo(d, QPoint(0, 0)), cover->rect().size()).contains(drawn)) {
                qWarning() << "drawn" << drawn << "area" << area << "indicator" << indicator << "cover"
                           << cover->geometry();
                return false;
            }
            // What is on screen: the picture's corners show its colour.
            const QImage shot = d->grab().toImage();
            // Looks two pixels in from the edge, where scaling can't have mixed the colours. A
            // picture drawn at 10,10 with size 100 by 130 is tested at 12,12 and 107,137, since
            // bottomRight is the last pixel inside. Widget and image coordinates agree only at a
            // device pixel ratio of 1.
            for (QPoint corner : {drawn.topLeft() + QPoint(2, 2), drawn.bottomRight() - QPoint(2, 2)})
                if (shot.pixelColor(corner) != colour) {
                    // For the failure message only: unites every pixel of the wanted colour into
                    // one rectangle, which shows how much of the picture was cut off or covered.
                    QRect seen;
                    for (int y = 0; y < shot.height(); ++y)
                        for (int x = 0; x < shot.width(); ++x)
                            if (shot.pixelColor(x, y) == colour) seen |= QRect(x, y, 1, 1);
                    qWarning() << "picture at" << drawn << "seen at" << seen;
                    return false;
                }
            return true;
        };
        QVERIFY(shownWhole(Qt::red));
        // Kept before turning the page, because the same image widget shows the second picture
        // afterwards.
        const QRect firstDrawn = cover->img->drawnRect();
        QTest::mouseClick(cover->turnRight, Qt::LeftButton);
        QTRY_VERIFY(QUrl(cover->img->source()).fileName() == "2.png" && cover->img->isLoaded());
        // Turning the page takes up to two fades, one out and one in, so the wait is twice as long
        // as before.
        QTest::qWait(Preview::FADE_MS * 2 + 50);
        QVERIFY(shownWhole(Qt::blue));
        // Both pictures have the same size, so any difference would come from the layout treating
        // the first page in its own way.
        QCOMPARE(cover->img->drawnRect(), firstDrawn);
    }

    // A first picture and showcase picture that both fail: one attempt at
    // "showcase.png", then no picture.
    void previewStopsAfterTheLastFallback() {
        // No route is added at all, so manifest, first picture and showcase picture all fail.
        fx.setUp();
        TestHttpServer server;
        QVERIFY(server.listen());
        const QString guid = uuid(8);
        const QByteArray dir = "/content/" + guid.toUtf8() + "/";
        auto p = issue(guid, server.url(QString::fromUtf8(dir) + guid + ".zip").toString());
        Preview pager;
        pager.setPub(p);
        QTRY_VERIFY(pager.manifestHandled());
        QCOMPARE(pager.currentState(), Preview::SINGLE);
        // Waits for the one attempt, then 300 milliseconds more. A failed fallback that called
        // itself again would raise the count in that time.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(dir + "showcase.png"), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(server.requestCount(dir + "showcase.png"), 1);
        QVERIFY(!pager.img->isLoaded());
    }

    // ---- the delete choices

    void deleteMediaOnlyKeepsTheIssue() {
        fx.setUp();
        auto p = issue(uuid(9));
        // Written before the issue is marked ready, so the ready mark matches the files.
        putOnDevice(fx.storagePath(), p);
        p->setIsReadyToView(true);
        auto* details = openDetails(p);
        QPointer<PublicationDetails> detailsGuard = details;
        // Called directly and not by a click, because the returned pointer is needed to reach the
        // buttons of the second popup.
        DeleteActionPopup* popup = details->onTrashClicked();
        QPointer<DeleteActionPopup> guard = popup;
        QVERIFY(popup->isOpen());
        // The popup doesn't remove the media itself. It only asks through this signal of the
        // model.
        QSignalSpy media(p.get(), &PublicationModel::onDemandContentDeletionRequested);
        // Starts as true so that the later check proves the handler ran and reported a closing
        // without commit.
        bool commit = true;
        popup->closed.add([&](bool c, const QVariant&) { commit = c; });
        QTest::mouseClick(popup->deleteMediaBtn, Qt::LeftButton);
        QCOMPARE(media.count(), 1);
        QVERIFY(!commit);
        // The popup deletes itself after closing, in a later turn of the event loop.
        QTRY_VERIFY(!guard);
        QVERIFY(p->is_ready_to_view());
        QVERIFY(QFileInfo::exists(p->pathToFolder()));
        // Without a commit the details popup has no reason to close; its issue is still there.
        QVERIFY(detailsGuard && details->isOpen());
    }

    void deleteWholeIssueSendsOneCopyAndCloses_data() {
        // The last row leaves the popup during the deletion. The second shows that files already
        // gone are no failure: it expects the same end as the first.
        QTest::addColumn<bool>("pressOutsideWhileBusy");
        QTest::addColumn<bool>("filesOnDevice");
        QTest::newRow("files on the device") << false << true;
        QTest::newRow("folder already gone") << false << false;
        QTest::newRow("press outside while busy") << true << true;
    }
    void deleteWholeIssueSendsOneCopyAndCloses() {
        QFETCH(bool, pressOutsideWhileBusy);
        QFETCH(bool, filesOnDevice);
        fx.setUp();
        auto p = issue(uuid(10));
        if (filesOnDevice) putOnDevice(fx.storagePath(), p);
        p->setIsReadyToView(true);
        // Status and percentage are filled in too, so the checks at the end can see that the
        // deletion puts back all three values and not only the ready mark.
        p->setStatus(DownloadStatus::COMPLETED);
        p->setPercentDownloaded(100);
        // Opened by itself, without a details popup, so what arrives at the stage can only come
        // from the delete popup.
        auto* popup = new DeleteActionPopup;
        popup->pub = p;
        popup->open(nullptr, true);
        QList<PubPtr> copies;
        // Listens at the stage, above the popup, because that is where the rest of the application
        // hears of a deletion.
        listen(fx.stage.get(), PubEvent::PUB_DELETED,
               [&](Event& e) { copies << static_cast<PubEvent&>(e).pub; });
        bool commit = false;
        QVariant data;
        popup->closed.add([&](bool c, const QVariant& v) {
            commit = c;
            data = v;
        });
        QTest::mouseClick(popup->deletePublicationBtn, Qt::LeftButton);
        // The deletion may already be done when the click returns. The press outside is made only
        // while it still runs; otherwise this part is skipped.
        if (pressOutsideWhileBusy && popup->isBusy()) {
            QVERIFY(popup->spinner->isVisible());
            // The point 3,3 is in the corner of the stage, outside the popup, so the press
            // dismisses it without a commit.
            QTest::mouseClick(fx.stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
            QVERIFY(!popup->isOpen());
            QVERIFY(!commit);
        }
        // Waited for in every row: closing the popup doesn't stop the deletion, and its notice
        // must still come.
        QTRY_COMPARE(copies.size(), 1);
        // Compares pointers: the notice carries the very same model, so every holder of it sees
        // the values that were put back.
        QCOMPARE(copies.first(), p);
        if (!pressOutsideWhileBusy) {
            QVERIFY(commit);
            QCOMPARE(data.toString(), DeleteActionPopup::DELETED);
        }
        QVERIFY(!p->is_ready_to_view());
        QCOMPARE(p->percent_downloaded(), 0);
        QCOMPARE(p->status(), QString());
        QVERIFY(!QFileInfo::exists(p->pathToFolder()));
        // The marker file has to go along with the folder, otherwise a later scan could take the
        // issue for one on the device.
        QVERIFY(!QFileInfo::exists(p->downloadManifest()));
        // Gives a second notice time to arrive; it must not, because every notice makes its
        // listeners act again.
        QTest::qWait(50);
        QCOMPARE(copies.size(), 1);
    }

    // ---- the bookshelf

    void shelfOrder() {
        // Two issues share the start time 0, so the order among equals is tested as well.
        auto make = [](int n, qint64 start) {
            auto p = issue(uuid(20 + n));
            p->setDownloadStartTime(start);
            return p;
        };
        auto never = make(0, 0), older = make(1, 1'700'000'000'000), later = make(2, 1'700'000'005'000),
             alsoNever = make(3, 0);
        // The latest start comes first and 0, never downloaded, sorts last. never stays before
        // alsoNever as in the input, so the sort has to be stable.
        QCOMPARE(BookshelfView::sortedForShelf({never, older, alsoNever, later}),
                 (QList<PubPtr>{later, older, never, alsoNever}));
    }

    void bookshelfSettingsButton_data() {
        // -1 stands for never. The button appears only when there is a real choice beside it, so a
        // list holding just -1 counts like an empty one.
        QTest::addColumn<QList<int>>("options");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << QList<int>{} << false;
        QTest::newRow("only never") << QList<int>{-1} << false;
        QTest::newRow("never and 7") << QList<int>{-1, 7} << true;
    }
    void bookshelfSettingsButton() {
        QFETCH(QList<int>, options);
        QFETCH(bool, shown);
        fx.setUp();
        // Set before the shelf is built, so the constructor already sees the options.
        AP::i()->autoDeleteOptions.set(options);
        BookshelfView shelf;
        QCOMPARE(shelf.appBar->showBookshelfSettings.get(), shown);
        QVERIFY(shelf.appBar->showBackButton.get());  // desktop
    }

    // Each row runs on the desktop, so only the place in the navigator can decide. The first
    // screen has nothing to go back to, in either look.
    void bookshelfBackButtonOnlyWithAScreenBeneath_data() {
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<bool>("kolwen");
        QTest::addColumn<bool>("backButton");
        QTest::newRow("library tab's first screen") << false << false << false;
        QTest::newRow("library tab's first screen, customer look") << false << true << false;
        QTest::newRow("pushed over the store") << true << false << true;
    }
    void bookshelfBackButtonOnlyWithAScreenBeneath() {
        QFETCH(bool, pushed);
        QFETCH(bool, kolwen);
        QFETCH(bool, backButton);
        fx.setUp(true, true, false, kolwen);
        ViewNavigator nav;
        nav.resize(700, 600);
        BookshelfView* shelf = nullptr;
        if (pushed) {
            // A plain view at the bottom plays the store; the shelf pushed over it then has a
            // screen to return to.
            nav.setFirstView([] { return new View; });
            shelf = new BookshelfView;
            nav.pushView(shelf);
        } else {
            // The navigator makes the view itself, so the function stores the pointer on the way
            // out. It is checked only after show, by when the view has to exist.
            nav.setFirstView([&shelf] { return shelf = new BookshelfView; });
        }
        nav.show();
        QVERIFY(shelf);
        QTRY_COMPARE(nav.activeView(), shelf);
        QCOMPARE(shelf->appBar->showBackButton.get(), backButton);
    }

    // A tile width of -1 stands for the list of rows, where an entry takes the full width of the
    // shelf.
    void bookshelfGridByDevice_data() {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("phoneRenderer");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<bool>("backButton");
        QTest::newRow("desktop") << true << false << false << QSize(330, 400) << true;
        QTest::newRow("tablet") << false << false << false << QSize(180, 250) << false;
        QTest::newRow("phone, tiles") << false << true << false << QSize(130, 200) << false;
        QTest::newRow("phone, rows") << false << true << true << QSize(-1, 126) << false;
    }
    void bookshelfGridByDevice() {
        QFETCH(bool, desktop);
        QFETCH(bool, phone);
        QFETCH(bool, phoneRenderer);
        QFETCH(QSize, tile);
        QFETCH(bool, backButton);
        fx.setUp(true, desktop, phone);
        // setUp has tied this flag to phone. Setting it separately makes the row with tiles on a
        // phone possible.
        AP::i()->isUsingPhoneRenderer = phoneRenderer;
        QWidget parent;
        parent.resize(700, 600);
        auto* shelf = new BookshelfView(&parent);
        shelf->resize(700, 600);
        // The shelf is never shown here, so the grid is computed by a direct call instead of by a
        // layout pass.
        shelf->setupGrid();
        if (tile.width() > 0)
            QCOMPARE(shelf->tileWidth(), tile.width());
        else
            QCOMPARE(shelf->tileWidth(), 700);
        QCOMPARE(shelf->tileHeight(), tile.height());
        // Whole columns only: 700 / 330 gives 2 on the desktop, 700 / 180 gives 3 on a tablet and
        // 700 / 130 gives 5 on a phone. The rows have one column.
        QCOMPARE(shelf->colCount(), tile.width() > 0 ? 700 / tile.width() : 1);
        QCOMPARE(shelf->appBar->showBackButton.get(), backButton);
    }

    void wheelStepsPastAnEndAreDropped() {
        fx.setUp();
        BookshelfView shelf;
        shelf.resize(700, 600);
        shelf.show();
        // Twelve issues on desktop tiles make two columns and so six rows of 400, far more than
        // the 600 of the shelf, which leaves room to scroll.
        for (int n = 0; n < 12; ++n) fx.pubstore->addOwnedPub(issue(uuid(40 + n)));
        fx.pubstore->ownedPubsUpdated.dispatch();
        QTRY_COMPARE(shelf.shelf().size(), 12);
        // Forces the pending layout, since the content height read next would otherwise still be
        // that of the empty shelf.
        shelf.pubGroup->validateNow();
        const int maxPos = shelf.pubGroup->contentSize().height() - shelf.pubGroup->viewport()->height();
        // Makes sure that the steps below don't meet the lower end by accident.
        QVERIFY(maxPos > 400);
        // Sends a wheel event with an angle only and no pixel distance, as a plain mouse does. The
        // angle is in eighths of a degree, so one notch of 120 is 15 degrees.
        auto wheel = [&](int angle) {
            QWheelEvent e(QPointF(50, 50), shelf.pubGroup->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(shelf.pubGroup->viewport(), &e);
        };
        wheel(120);  // up at the top: dropped
        QCOMPARE(shelf.pubGroup->verticalScrollPosition(), 0);
        // 120 / 8 = 15, times 3 gives 45. A negative angle scrolls down.
        wheel(-120);  // one notch down: 15 x 3
        QCOMPARE(shelf.pubGroup->verticalScrollPosition(), 45);
        wheel(40);  // 5 x 3 = 15 up
        QCOMPARE(shelf.pubGroup->verticalScrollPosition(), 30);
        // 80 / 8 = 10, times 3 gives 30, just the distance left to the top. A step that ends
        // exactly on the limit still counts.
        wheel(80);  // exactly onto 0: applied
        QCOMPARE(shelf.pubGroup->verticalScrollPosition(), 0);
        // Placed 30 before the end, so the same step size tests the lower limit.
        shelf.pubGroup->setVerticalScrollPosition(maxPos - 30);
        wheel(-80);  // exactly onto the end
        QCOMPARE(shelf.pubGroup->verticalScrollPosition(), maxPos);
        wheel(-8);  // past the end: dropped
        QCOMPARE(shelf.pubGroup->verticalScrollPosition(), maxPos);
    }

    // "deletePublication" at the application rescans at any time; "pubDeleted"
    // there only while the shelf is on the stage.
    void deleteNoticesAtTheApplicationRescan() {
        fx.setUp();
        // The shelf is never shown or put on a navigator, so it is not on the stage during the
        // whole test.
        BookshelfView shelf;
        int scans = 0;
        // Every rescan ends in this notice, so counting it counts the scans.
        fx.pubstore->ownedPubsUpdated.add([&] { ++scans; });
        PubEvent gone(issue(uuid(60)), PubEvent::PUB_DELETED);
        dispatchEvent(fx.stage.get(), gone);
        // A rescan may run later than the event, so the test waits before it concludes that there
        // was none.
        QTest::qWait(100);
        QCOMPARE(scans, 0);
        PubEvent request(issue(uuid(60)), PubEvent::DELETE_PUB);
        dispatchEvent(fx.stage.get(), request);
        // Exactly one in all: had the first event started a late scan, the count would go past 1.
        QTRY_COMPARE(scans, 1);
    }

    // A folder without an issue manifest is refused with a message; nothing
    // reaches the catalogue and nothing is written to the storage folder.
    void importRefusesAFolderWithoutIssue_data() {
        // Each row lists the files to create in the source folder. The single name "-" is a marker
        // for a path that is a file and not a folder.
        QTest::addColumn<QStringList>("files");
        QTest::newRow("empty folder") << QStringList{};
        QTest::newRow("no manifest") << QStringList{"index.xml", "page_0001.swf"};
        // Cutting off the ending leaves an empty issue name.
        QTest::newRow("manifest without a name") << QStringList{".gzip"};
        // Cutting off .gzip leaves two dots, which as a folder name would mean the parent of the
        // storage folder.
        QTest::newRow("manifest name with dots") << QStringList{"...gzip"};
        QTest::newRow("not a folder") << QStringList{"-"};
    }
    void importRefusesAFolderWithoutIssue() {
        QFETCH(QStringList, files);
        fx.setUp();
        QTemporaryDir source;
        QString folder = source.path();
        if (files == QStringList{"-"}) {
            folder = source.filePath("plain-file");
            // The file object closes at the end of this block, so the path exists as an ordinary
            // empty file before the import looks at it.
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        for (const QString& name : files) {
            if (name == "-") continue;
            QFile f(source.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // Taken before the shelf exists, so anything that the shelf or the import writes would
        // show in the comparison at the end.
        const QStringList before = QDir(fx.storagePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        BookshelfView shelf;
        QSignalSpy asked(fx.pubstore.get(), &Pubstore::downloadRequested);
        // The refusal is known at once: the result is false and the message is already recorded
        // when the call returns.
        QVERIFY(!shelf.importFolder(folder));
        QCOMPARE(alerts().size(), 1);
        QCOMPARE(alerts().first().message, RM::s("bookshelf.import.refused"));
        // An import that went on in the background would ask for its download within this wait.
        QTest::qWait(50);
        QCOMPARE(asked.count(), 0);
        QVERIFY(fx.pubstore->ownedPubs().isEmpty());
        QCOMPARE(QDir(fx.storagePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // Ctrl+Shift+O opens the chooser only while the shelf is shown, and only
    // with both modifiers; cancelling it imports nothing.
    void importKeyOpensTheChooserWhileShown() {
        fx.setUp();
        // Visible as a plain child of the stage, but not put there by a navigator. Being visible
        // alone isn't enough for the key.
        auto* shelf = new BookshelfView(fx.stage.get());
        shelf->resize(fx.stage->size());
        shelf->show();
        QApplication::processEvents();
        // Not on a navigator's stage yet: the key does nothing.
        QTest::keyClick(fx.stage.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!shelf->importDialog());
        // Removed before the navigator is built, so only one shelf is left that could answer the
        // key.
        delete shelf;
        ViewNavigator nav;
        nav.resize(700, 500);
        nav.setFirstView([] { return new BookshelfView; });
        nav.show();
        // Key events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        auto* onStage = qobject_cast<BookshelfView*>(nav.activeView());
        QVERIFY(onStage && onStage->isOnStage());
        // Three near misses, each with one thing wrong: Shift missing, Control missing, and
        // another letter. None may open the chooser.
        QTest::keyClick(&nav, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(&nav, Qt::Key_O, Qt::ShiftModifier);
        QTest::keyClick(&nav, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!onStage->importDialog());
        QTest::keyClick(&nav, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(onStage->importDialog());
        QCOMPARE(onStage->importDialog()->windowTitle(), RM::s("bookshelf.import.title"));
        QCOMPARE(onStage->importDialog()->fileMode(), QFileDialog::Directory);
        // Watching starts with the chooser already open, so only what the cancelling sets off is
        // counted.
        QSignalSpy asked(fx.pubstore.get(), &Pubstore::downloadRequested);
        onStage->importDialog()->reject();
        // The shelf forgets the dialog once it is done, possibly in a later turn of the event
        // loop, so a null pointer means that no chooser is open.
        QTRY_VERIFY(!onStage->importDialog());
        QCOMPARE(asked.count(), 0);
    }

    // ---- the bookshelf settings callout

    void bookshelfSettingsStoreTheChoice() {
        fx.setUp();
        // The callout builds its entries from this list, so it has to be set before opening. The
        // positions are used below: index 0 is never, index 2 is 14 days.
        AP::i()->autoDeleteOptions.set({-1, 7, 14, 30});
        LocalStore* rz = LocalStore::named(AP::RZSTORE);
        const QString file = QDir(fx.storagePath()).filePath("localstores");
        auto* button = new QPushButton("anchor", fx.stage.get());
        button->move(600, 10);
        button->show();
        auto* c = new BookshelfSettingsCallout;
        c->openAnchored(button);
        QApplication::processEvents();
        const QString days = RM::s("bookshelf.menu.autoDeleteDays");
        // -1 gets a text of its own; the other numbers are put before the word for days. Texts and
        // day values run in the same order, so one index serves both.
        QCOMPARE(c->entryTexts(), (QStringList{RM::s("bookshelf.menu.autoDeleteNever"), "7 " + days,
                                               "14 " + days, "30 " + days}));
        QCOMPARE(c->entryDays(), (QList<int>{-1, 7, 14, 30}));
        // Nothing stored: never is selected, and opening stores nothing.
        QCOMPARE(c->selectedIndex(), 0);
        // Showing never as selected is only a display default. Nothing may be written until the
        // user picks an entry.
        QVERIFY(!rz->contains(Pubstore::KEY_AUTO_DELETE));
        QVERIFY(!rz->isDirty());
        QTest::mouseClick(c->entryButton(2), Qt::LeftButton);
        // The number of days is stored and not the index, so the choice keeps its meaning when the
        // offered list changes.
        QCOMPARE(rz->value(Pubstore::KEY_AUTO_DELETE).toInt(), 14);
        QVERIFY(!rz->isDirty());  // flushed at once
        c->close();
        QApplication::processEvents();
        // Read back from the file; the next opening selects the stored entry.
        LocalStore::resetAllForTests();
        // The reset drops the stores held in memory, so the old pointer must not be used again.
        // Fetching the store by name makes it read the file, which proves that the choice was
        // really written.
        rz = LocalStore::named(AP::RZSTORE);
        QCOMPARE(rz->value(Pubstore::KEY_AUTO_DELETE).toInt(), 14);
        auto* again = new BookshelfSettingsCallout;
        again->openAnchored(button);
        QApplication::processEvents();
        QCOMPARE(again->selectedIndex(), 2);
        // Choosing never stores -1 and doesn't remove the key, so a deliberate never can be told
        // from no choice at all.
        QTest::mouseClick(again->entryButton(0), Qt::LeftButton);
        QCOMPARE(rz->value(Pubstore::KEY_AUTO_DELETE).toInt(), -1);
        QVERIFY(!rz->isDirty());
        again->close();
        Q_UNUSED(file);
    }

    void bookshelfSettingsKeepAValueNoLongerOffered() {
        fx.setUp();
        LocalStore* rz = LocalStore::named(AP::RZSTORE);
        // Written out at once, so a dirty store later in the test could only come from the
        // callout.
        rz->setValue(Pubstore::KEY_AUTO_DELETE, 14);
        rz->flush();
        // 14 is stored but not in this list, the case of an account whose offered choices have
        // changed.
        AP::i()->autoDeleteOptions.set({-1, 7, 30});
        auto* button = new QPushButton("anchor", fx.stage.get());
        button->show();
        auto* c = new BookshelfSettingsCallout;
        c->openAnchored(button);
        QApplication::processEvents();
        // Without a matching entry the callout selects the first one, never, for display only. The
        // stored 14 stays and nothing waits to be written.
        QCOMPARE(c->selectedIndex(), 0);
        QCOMPARE(rz->value(Pubstore::KEY_AUTO_DELETE).toInt(), 14);
        QVERIFY(!rz->isDirty());
        c->close();
        // A stored value that is offered selects its entry.
        AP::i()->autoDeleteOptions.set({-1, 7, 14});
        auto* again = new BookshelfSettingsCallout;
        again->openAnchored(button);
        QApplication::processEvents();
        // The offer holds 14 again, at index 2, and the stored value is found because it was not
        // overwritten in between.
        QCOMPARE(again->selectedIndex(), 2);
        again->close();
    }
};

// Makes the application object and runs the private slots as tests. The moc file included after it
// holds the code generated for the class, which is needed because the class is declared in a
// source file and not in a header.
QTEST_MAIN(TestLibraryParts)
#include "tst_libraryparts.moc"
