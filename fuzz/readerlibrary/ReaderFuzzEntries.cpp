/*
 * Runs arbitrary bytes through the handling of catalogue answers, app properties, account files
 * and download manifests, and calls fault() when a result breaks a rule. Entries that reach the
 * singletons or the storage folder keep a FreshReader alive until they return, and some restart it
 * midway to check that stored data can be used again. A singleton pointer taken before a restart
 * is not used after it; the code fetches it anew. Work that finishes through the event loop is
 * awaited with spinUntil for up to 10 seconds, so an answer that never comes is a fault too.
 */
#include "ReaderFuzzEntries.h"
#include "FuzzSupport.h"
#include "platform/core/XmlLimits.h"
#include "ReaderTestEnvironment.h"

#include "platform/core/EventDispatcher.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/device/RatingPrompt.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/events/DownloadStoppedEvent.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/download/DownloadManifestLoader.h"
#include "readerlibrary/download/PublicationDownloader.h"
#include "readerlibrary/models/CategoryModel.h"
#include "readerlibrary/models/GenreModel.h"
#include "readerlibrary/models/PickerModel.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/models/PublistParser.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/AccountConfig.h"
#include "readerlibrary/utils/AppPropertiesLoader.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// ---- publist ------------------------------------------------------------------

// The parser's own bounds on what it hands out.
void checkPublistEntries(const PublistDocument& doc) {
    if (qsizetype(doc.publications.size()) > PublistParser::MAX_ISSUES) fault("publist holds more than MAX_ISSUES issues");
    // Issues and containers share one limit: the four lists are added up, so a document can break
    // it even when no single list does.
    const qsizetype entries = qsizetype(doc.publications.size() + doc.categories.size() + doc.genres.size() +
                                        doc.pickers.size());
    if (entries > PublistParser::MAX_ELEMENTS) fault("publist larger than MAX_ELEMENTS");
    // Goes over pointers to the four lists so that none is copied. A text field added to
    // PublistEntry is checked only if it is also named here.
    for (const auto* list : {&doc.publications, &doc.categories, &doc.genres, &doc.pickers})
        for (const PublistEntry& e : *list)
            for (const QString* text : {&e.name, &e.description, &e.url, &e.issue_tag, &e.date, &e.keywords,
                                        &e.periodical_id, &e.edition_id, &e.issue_id, &e.display_type, &e.image})
                if (text->size() > PublistParser::MAX_ATTRIBUTE_LENGTH)
                    fault("publist attribute longer than MAX_ATTRIBUTE_LENGTH");
    // An issue without a URL is accepted; only a non-empty one has to be a web address. The URLs
    // of categories, genres and pickers are held to the length limit alone.
    for (const PublistEntry& e : doc.publications)
        if (!e.url.isEmpty() && !PublistParser::isWebUrl(e.url)) fault("publist issue url that is not a web address");
}

// A stored catalogue the answers are merged into: three issues on the
// device, two containers.
const QByteArray kBaseCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<publist>
  <category id="100" name="News" description="Daily">
    <publication id="1" name="Morning" issue_id="m-1" edition_id="1" date="2024-03-01 06:00:00"
      url="http://127.0.0.1:1/content/00000000-0000-4000-8000-000000000001/00000000-0000-4000-8000-000000000001.zip"/>
    <publication id="2" name="Evening" issue_id="e-1" edition_id="1" display_date="2024-03-01 18:00:00"
      url="http://127.0.0.1:1/content/00000000-0000-4000-8000-000000000002/00000000-0000-4000-8000-000000000002.zip"/>
  </category>
  <genre id="200" name="Sport">
    <publication id="3" name="Weekend" issue_id="w-1" edition_id="7" is_showcase="1" date="2024-03-02 00:00:00"
      url="http://127.0.0.1:1/content/00000000-0000-4000-8000-000000000003/00000000-0000-4000-8000-000000000003.zip"/>
  </genre>
</publist>
)";

// Makes issue n look present on the device: a marker file, and a folder with an index. The number
// is padded to 12 decimal digits, so n = 1 gives the guid ending in 000000000001, which has to
// match the addresses in kBaseCatalogue.
void placeIssueFiles(const FreshReader& reader, int n) {
    const QString guid = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    QFile marker(reader.path(guid + QStringLiteral(".xml")));
    if (marker.open(QIODevice::WriteOnly)) marker.write("<manifest/>");
    // The folder has to exist before the index is opened, as QFile creates no directories.
    QDir().mkpath(reader.path(guid));
    QFile index(reader.path(guid + QStringLiteral("/index.xml")));
    if (index.open(QIODevice::WriteOnly)) index.write("<project name=\"On the device\"/>");
}

// Handles one answer and lets the device scan it starts finish.
void processAndSettle(const QByteArray& body) {
    Pubstore* store = Pubstore::i();
    QObject context;
    bool updated = false;
    bool scanned = false;
    // Both listeners are added before the answer is handled so that no signal is missed. The flag
    // updated is read as soon as processAnswer returns and decides whether to wait: for an answer
    // that brings no update, waiting would end in a false fault after 10 seconds.
    store->pubstoreUpdated.addOnce([&updated] { updated = true; }, &context);
    store->ownedPubsUpdated.addOnce([&scanned] { scanned = true; }, &context);
    store->processAnswer(body, QStringLiteral("reader"), QStringLiteral("secret"));
    // Every answer but an error answer ends with a rebuild, which scans the device.
    if (updated && !spinUntil([&] { return scanned; }, 10000)) fault("device scan after a catalogue load never ended");
    for (const auto& pub : store->allPubs())
        if (!pub) fault("catalogue lists a null issue");
    // What the store screens ask of the containers; members may name each
    // other in circles.
    for (const auto& container : store->allContainers()) {
        // The null test protects the calls below. Their results are dropped because the point is
        // that they return: containers that name each other must not send them into endless
        // recursion.
        if (!container) fault("catalogue lists a null container");
        (void)container->getTopPub();
        (void)container->getEntitiesSortedByDate(container->preview_limit());
        (void)container->getEntitiesSortedById();
        (void)container->getEntitiesSortedByName();
        (void)container->getPubsForCurrentDate();
        (void)container->getEntitiesForQuery(QStringLiteral("e 1"));
    }
}

// ---- manifest -----------------------------------------------------------------

const QString kGuid = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000f00d");
// 1 << 20 is 1,048,576 bytes. Larger manifests still get the text and parse time checks, but no
// downloader is run on them.
constexpr size_t kMaxDownloaderInput = 1 << 20;
constexpr qint64 kMaxManifestParseMs = 5000;

// Records how a DownloadManifestLoader answers, so that the entry can judge it after the loader is
// gone. The connection captures this object by address and has no context object, so the object
// must outlive the loader it is attached to.
class RecordingManifestDelegate {
public:
    // Counts failures as well as successes, which is how a second answer of either kind is
    // noticed.
    int answers = 0;
    bool loaded = false;
    // Has a meaning only once loaded is true; a failed load leaves it at its initial value.
    bool rootIsNull = true;
    void attach(DownloadManifestLoader& loader) {
        QObject::connect(&loader, &DownloadManifestLoader::finished, [this, &loader](DownloadError error) {
            ++answers;
            if (error != DownloadError::None) return;
            loaded = true;
            // The manifest is looked at while the signal is being handled, when the loader
            // certainly still exists.
            rootIsNull = loader.manifest().documentElement().isNull();
        });
    }
};

}  // namespace

int publistFuzzOne(const uint8_t* data, size_t size) {
    processSetUp();
    const PublistDocument doc = PublistParser::parse(bytesOf(data, size));
    // A refusal is a normal outcome, but it must say why; the entries of a refused document are
    // not looked at.
    if (!doc.wellFormed) {
        if (doc.error.isEmpty()) fault("unreadable publist without an error text");
        return 0;
    }
    checkPublistEntries(doc);

    for (const PublistEntry& e : doc.publications) {
        PublicationModel pub(e);
        // 36 is the length of a guid in text form: 32 digits and 4 hyphens, as in kGuid.
        if (pub.guid().size() > 36) fault("issue guid longer than 36 characters");
        // Only a guid that hasSafeGuid accepts is held to this, so the check ties the two
        // together: whatever that method lets through must give a folder inside the storage
        // directory.
        if (pub.hasSafeGuid() && !isInside(pub.pathToFolder(), Runtime::storageDirectory()))
            fault("issue folder outside the storage directory");
        // Sorting relies on a consistent order, in which an element compared with itself is equal.
        if (PublicationModel::dateSorter(pub, pub) != 0) fault("an issue sorts apart from itself");
        (void)pub.searchText();
        (void)pub.baseURL();
        (void)pub.showcaseURL();
    }
    for (const PublistEntry& e : doc.categories) (void)CategoryModel(e).name();
    for (const PublistEntry& e : doc.genres) (void)GenreModel(e).name();
    for (const PublistEntry& e : doc.pickers) (void)PickerModel(e).name();
    return 0;
}

int publistMergeFuzzOne(const uint8_t* data, size_t size) {
    const QByteArray body = bytesOf(data, size);
    FreshReader reader;
    // The files are placed before the first answer, so the scan that follows it already finds all
    // three issues of kBaseCatalogue.
    for (int n = 1; n <= 3; ++n) placeIssueFiles(reader, n);
    // The same name and password that processAndSettle hands over with each answer.
    LastLoginStore::store(QStringLiteral("reader"), QStringLiteral("secret"));

    processAndSettle(kBaseCatalogue);
    processAndSettle(body);   // onto the stored catalogue
    processAndSettle(body);   // onto itself

    // The stored map reads back after a restart.
    reader.restart();
    // Fetched only now, since the restart replaces the singletons and an earlier pointer would be
    // stale.
    Pubstore* store = Pubstore::i();
    for (auto it = store->entityMap().cbegin(); it != store->entityMap().cend(); ++it)
        if (!it.value()) fault("stored entity map reads back a null entity");
    // The map read back must also still take an answer, not just be free of null entities.
    processAndSettle(kBaseCatalogue);
    return 0;
}

int appPropertiesFuzzOne(const uint8_t* data, size_t size) {
    const QByteArray body = bytesOf(data, size);
    FreshReader reader;
    // Sets the fields the loader works with on the current AP. It is a lambda because the restart
    // below brings a fresh AP, which needs the same values again.
    auto prepare = [] {
        AP* ap = AP::i();
        ap->folarioAppID = QStringLiteral("com_kelbrin_soravel");
        ap->bxpluginPath = QStringLiteral("http://127.0.0.1:1/bxplugin/");
        ap->host = QStringLiteral("http://127.0.0.1:1");
        return ap;
    };
    AP* ap = prepare();

    QJsonObject root;
    QString error;
    const bool isDocument = AppPropertiesLoader::isPropertiesDocument(body, &root, &error);
    // The two results are tied to their outputs: acceptance promises an app_properties object in
    // root, which the block loop below relies on, and refusal promises an error text.
    if (isDocument && !root.value(QLatin1String("app_properties")).isObject()) fault("properties document without app_properties");
    if (!isDocument && error.isEmpty()) fault("refused properties document without an error text");

    HttpResult answer;
    // The answer counts as a successful request whatever the body holds, so a refused document
    // also goes through handleAnswer.
    answer.status = 200;
    answer.body = body;
    AppPropertiesLoader::handleAnswer(ap, answer);
    // Required for refused bodies as well: a bad document must not leave the properties looking as
    // if no answer had come.
    if (!ap->appPropertiesSet) fault("handled answer leaves appPropertiesSet false");
    const QList<int> options = ap->autoDeleteOptions.get();
    // An empty list passes. A list of -1, 7, 30 passes too, while 7, 30 is a fault.
    if (!options.isEmpty() && options.first() != -1) fault("auto-delete options do not start with -1");

    if (isDocument) {
        // Every block of the document as this application's block.
        const QJsonObject props = root.value(QLatin1String("app_properties")).toObject();
        // Counts only values that are objects, and stops after four, so that a document with
        // thousands of blocks does not make one input slow.
        int blocks = 0;
        for (auto it = props.begin(); it != props.end() && blocks < 4; ++it) {
            if (!it.value().isObject()) continue;
            ++blocks;
            ap->folarioAppID = it.key();
            AppPropertiesLoader::apply(ap, root);
        }
    }

    // After a restart a failed request applies the stored copy.
    reader.restart();
    ap = prepare();
    HttpResult failed;
    // Makes the answer a network failure with no body, so that anything applied now has to come
    // from what the first answer stored.
    failed.failure = HttpResult::Failure::Network;
    failed.errorText = QStringLiteral("Connection refused");
    AppPropertiesLoader::handleAnswer(ap, failed);
    return 0;
}

int accountFileFuzzOne(const uint8_t* data, size_t size) {
    if (qint64(size) > AccountConfig::MAX_FILE_SIZE) return 0;   // refused unread by the reader
    FreshReader reader;
    AP* ap = AP::i();
    const bool applied = AccountConfig::apply(ap, QString::fromUtf8(bytesOf(data, size)));
    // Compares both directions: a refused file must leave the flag false just as an applied one
    // must set it.
    if (applied != ap->appXmlParsed) fault("account file applied without appXmlParsed, or the reverse");
    // Read from the store rather than from AP, because it is the stored form that must be
    // protected. An empty value passes, as when no password was stored.
    const QString stored = LocalStore::named(LastLoginStore::STORE)->value(LastLoginStore::KEY_PASSWORD).toString();
    if (!stored.isEmpty() && !SecretStore::isProtectedForm(stored)) fault("password stored in clear");
    return 0;
}

int manifestFuzzOne(const uint8_t* data, size_t size) {
    processSetUp();
    const QByteArray bytes = bytesOf(data, size);

    // The marker file's text as the loader reads it.
    const QString text = DownloadManifestLoader::manifestText(bytes);
    // Characters below 32 include tab and line feed, so a text still ending in a line feed after
    // "</manifest>" is a fault. An empty text has no last character and is left out.
    if (!text.isEmpty() && text.back().unicode() < 32) fault("manifest text ends in a filler character");
    // The loader parses on the UI thread: a manifest must not hold it for long.
    QElapsedTimer parseTime;
    // The time covers the depth check as well as the parse. Whether the text is well-formed does
    // not matter here, so the result of setContent is ignored.
    parseTime.start();
    if (XmlLimits::depthWithin(text)) {  // the loader refuses deeper documents before parsing
        QDomDocument parsed;
        parsed.setContent(text);
    }
    if (parseTime.elapsed() > kMaxManifestParseMs) fault("manifest took more than 5 s to parse");

    // Comes after the text checks, so that they run for inputs of any size.
    if (size > kMaxDownloaderInput) return 0;

    // A downloader on an issue whose marker file holds the input.
    FreshReader reader;
    auto pub = std::make_shared<PublicationModel>();
    pub->setId(7);
    pub->setName(QStringLiteral("Fuzzed"));
    pub->setGuid(kGuid);
    // Both places marked %1 are filled by the one arg call, so the folder and the archive carry
    // the same guid.
    pub->setUrl(QStringLiteral("http://127.0.0.1:1/content/%1/%1.zip").arg(kGuid));
    pub->setIssueId(QStringLiteral("f-1"));
    pub->setEditionId(QStringLiteral("1"));
    {
        // The inner block closes the file before the downloader starts; without it, buffered bytes
        // might not have reached the disk yet.
        QFile marker(pub->downloadManifest());
        if (!marker.open(QIODevice::WriteOnly) || marker.write(bytes) != bytes.size()) fault("cannot write the marker file");
    }
    // One page movie on the device, so that a page group naming it is skipped.
    const QString folder = pub->pathToFolder();
    QDir().mkpath(folder + QStringLiteral("/page0"));
    {
        QFile movie(folder + QStringLiteral("/page0/page01.swf"));
        if (movie.open(QIODevice::WriteOnly)) movie.write("FWS");
    }

    // Declared outside the downloader's block, as are the flags, because the slots refer to them
    // for as long as the downloader lives.
    QObject context;
    bool ended = false;
    bool progressed = false;
    {
        PublicationDownloader downloader(pub);
        // The group jobs are checked when the group phase announces itself;
        // the download is stopped there, before any chunk is requested.
        QObject::connect(&downloader, &PublicationDownloader::progress, &context, [&] {
            progressed = true;
            // The total is checked before the counter, which is then measured against it; with a
            // total of 0 the counter must be 0 as well.
            if (downloader.totalChunks < 0 || downloader.totalChunks > PublicationDownloader::MAX_CHUNKS)
                fault("total chunks out of range");
            if (downloader.chunksDownloadedCounter < 0 || downloader.chunksDownloadedCounter > downloader.totalChunks)
                fault("chunks counted as received exceed the total");
            for (const GroupInfo& job : downloader.groupsInfo) {
                // Paths and addresses come from the manifest, so every job is checked: its target
                // must lie in the issue folder, and each of its chunks below the issue's base URL.
                if (!isInside(job.writeFile, folder)) fault("group target file outside the issue folder");
                for (const QString& url : job.chunklist)
                    if (!url.startsWith(pub->baseURL())) fault("chunk URL not below the issue's base URL");
            }
            downloader.stop();
        });
        // Connected before download() so that an early end is not missed. Both ways out set ended:
        // the stop() call in the progress slot, and a manifest that fails before any group is
        // built.
        QObject::connect(&downloader, &PublicationDownloader::stopped, &context, [&] { ended = true; });
        downloader.download();
        if (!spinUntil([&] { return ended; }, 10000)) fault("download neither reached its groups nor ended");
        // Read after the download has ended, whether it was stopped at its groups or failed
        // earlier.
        const int percent = pub->percent_downloaded();
        if (percent < 0 || percent > 100) fault("percentage out of range");
        // Checked only when the group phase was reached, so a marker file missing after a manifest
        // that failed to load is not a fault.
        if (progressed && !QFileInfo::exists(pub->downloadManifest())) fault("loaded manifest's marker file is gone");
    }
    return 0;
}

int manifestCipherFuzzOne(const uint8_t* data, size_t size) {
    const QByteArray body = bytesOf(data, size);
    FreshReader reader;
    // An issue imported from a folder keeps its encrypted manifest there.
    const QString folder = reader.path(QStringLiteral("import"));
    QDir().mkpath(folder);
    {
        // Only the .gzip file is written. The .zip named in the address below does not exist; it
        // gives the loader the folder and the guid.
        QFile f(folder + QLatin1Char('/') + kGuid + QStringLiteral(".gzip"));
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size()) fault("cannot write the encrypted manifest");
    }
    const QString issueUrl = QUrl::fromLocalFile(folder + QLatin1Char('/') + kGuid + QStringLiteral(".zip")).toString();
    const QString marker = reader.path(kGuid + QStringLiteral(".xml"));

    // Lives outside the loader's block because the loader's connection points to it and the checks
    // below read it after the loader is destroyed.
    RecordingManifestDelegate delegate;
    {
        DownloadManifestLoader loader(issueUrl, marker);
        // Attached before start(), so an answer given during that call is counted as well.
        delegate.attach(loader);
        loader.start();
        if (!spinUntil([&] { return delegate.answers > 0; }, 10000)) fault("manifest loader never answered");
        QCoreApplication::processEvents();   // a second answer would come now
    }
    // The wait above has already ruled out zero answers, so a difference from 1 means a repeat.
    if (delegate.answers != 1) fault("manifest loader answered more than once");
    if (delegate.loaded && delegate.rootIsNull) fault("loaded manifest without a root element");
    // Holds in both directions: after a load the marker file must exist, and after a failure it
    // must not, or a later start could take a broken manifest for a stored one.
    if (delegate.loaded != QFileInfo::exists(marker)) fault("marker file kept after a failure, or missing after a load");
    return 0;
}
