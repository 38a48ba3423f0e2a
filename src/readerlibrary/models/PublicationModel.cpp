/*
 * Holds one issue's catalogue fields and local state, and derives from them its paths, its cover
 * addresses and its stored form. Catalogue data enters through assignFromEntry, stored records and
 * imported folders through updateFromObj. The guid ties the model to the disk: folder, marker file
 * and removal all start from it, and an unsafe one yields empty paths. Deletion and folder import
 * may end after the call has returned, so their outcome is told by callbacks, signals and events.
 * toStored, writeStored and updateFromObj share one set of keys and must change together.
 */
#include "readerlibrary/models/PublicationModel.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/models/IssueStorage.h"
#include "readerlibrary/models/PublistParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtConcurrent>

namespace {
const QString TAG = QStringLiteral("PublicationModel");
// A larger "index.xml" (over 16777216 bytes) is treated like an unreadable one.
constexpr qint64 MAX_MANIFEST_BYTES = 16 * 1024 * 1024;

// The position in each of these tables is the index dpiIndex returns, so the tables need five
// entries in rising density.
const char* const BOOKSHELF_FILES[] = {"bookshelf.png", "bookshelf_240dpi.png", "bookshelf@2x.png",
                                       "bookshelf@3x.png", "bookshelf@4x.png"};
const char* const SHOWCASE_FILES[] = {"showcase.png", "showcase_240dpi.png", "showcase@2x.png", "showcase@3x.png",
                                      "showcase@4x.png"};
// The desktop showcase uses bookshelf pictures and starts at "@2x": indexes 0, 1 and 2 all give
// the same file.
const char* const DESKTOP_SHOWCASE_FILES[] = {"bookshelf@2x.png", "bookshelf@2x.png", "bookshelf@2x.png",
                                              "bookshelf@3x.png", "bookshelf@4x.png"};

// Index of a DPI class in the cover tables.
int dpiIndex(int dpiClass) {
    // Each bound belongs to the lower class: 320 gives index 2 ("@2x"), 321 gives index 3.
    if (dpiClass <= 160) return 0;
    if (dpiClass <= 240) return 1;
    if (dpiClass <= 320) return 2;
    if (dpiClass <= 480) return 3;
    return 4;
}

// Without a "/" in the address, lastIndexOf gives -1, the kept part is empty and the result is the
// bare file name.
QString withFileName(const QString& url, const QString& fileName) {
    return url.left(url.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

// A cover of an issue read from a folder on this computer (an imported one):
// the folder may hold only some of the pictures. The density's picture when
// the folder has it, else the low-resolution pictures a store cover falls
// back to, in order; when the folder has none of them, the density's address
// (the renderer keeps its placeholder).
QString existingLocalCover(const QString& source, const QStringList& fallbacks) {
    const QUrl url(source);
    if (!url.isLocalFile()) return source;
    if (QFileInfo(url.toLocalFile()).isFile()) return source;
    for (const QString& name : fallbacks) {
        const QString candidate = withFileName(source, name);
        if (QFileInfo(QUrl(candidate).toLocalFile()).isFile()) return candidate;
    }
    return source;
}

// What createFromFolder needs of "index.xml": whether it is well-formed, and
// its root's name.
struct ManifestHead {
    bool ok = false;
    QString name;
};

// Runs on a worker thread, so it touches nothing but its path and its own result. The default
// result, with ok false, stands for a file that cannot be opened or is too large.
ManifestHead readManifestHead(const QString& path) {
    ManifestHead head;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MAX_MANIFEST_BYTES) return head;
    QXmlStreamReader xml(&f);
    bool sawRoot = false;
    // Reading goes on to the end after the root is found, because an error further down must also
    // make the manifest fail. A root without a "name" still passes, with an empty name.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && !sawRoot) {
            sawRoot = true;
            head.name = xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    head.ok = sawRoot && !xml.hasError();
    return head;
}

// The caller's callback runs before the event is dispatched. A null pub means failure and selects
// the error event.
void announceCreation(const PublicationModelPtr& pub, const std::function<void(const PublicationModelPtr&)>& done) {
    if (done) done(pub);
    PubEvent e(pub, pub ? PubEvent::CREATE_PUBLICATION_SUCCESS : PubEvent::CREATE_PUBLICATION_ERROR, false);
    EventDispatcher::dispatch(PublicationModel::dispatcher(), e);
}
}  // namespace

PublicationModel::PublicationModel() {
    // Every stored field changes through assign() (or is stored by
    // assignFromEntry, which forgets the form too).
    keepStoredForm();
    // One reading of the clock feeds both fields, so the text and the instant agree to the second;
    // the text drops the milliseconds.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_dateObject.store(now);
    m_date.store(dateToString(now));
}

PublicationModel::PublicationModel(const PublistEntry& entry) {
    keepStoredForm();
    // A new object has no listeners yet: the fields are stored without notices.
    assignFromEntry(entry, false);
    // The instant is still invalid when the entry's date could not be parsed. The current time
    // stands in, so that dateSorter has something to compare, while m_date keeps the entry's text.
    if (!m_dateObject.get().isValid()) m_dateObject.store(QDateTime::currentDateTimeUtc());
}

// The default constructor runs first, so a record without dates keeps the moment of construction.
PublicationModel::PublicationModel(const QVariantMap& record) : PublicationModel() { updateFromObj(record); }

PublicationModel::~PublicationModel() = default;

// Stores one field and returns whether its value changed. The silent path has to drop the cached
// stored form itself, otherwise a later save could write the old value.
template <typename T>
bool PublicationModel::put(Bindable<T>& field, const T& value, bool announce) {
    if (announce) return assign(field, value);
    if (!field.store(value)) return false;
    forgetStoredForm();
    return true;
}

bool PublicationModel::updateFromEntry(const PublistEntry& e) { return assignFromEntry(e, true); }

// A field added to assignFromEntry must be compared here too, or a change in it alone goes
// unnoticed by a caller that asks first.
bool PublicationModel::differsFromEntry(const PublistEntry& e) const {
    // The fields assignFromEntry sets; the derived ones (the instant, the
    // guid) change only with them, or when the guid is still missing.
    return m_id.get() != e.id || m_name.get() != e.name || m_description.get() != e.description ||
           m_url.get() != e.url || m_issue_tag.get() != e.issue_tag || m_is_showcase.get() != e.is_showcase ||
           m_date.get() != e.date || m_keywords.get() != e.keywords || m_periodical_id.get() != e.periodical_id ||
           m_edition_id.get() != e.edition_id || m_issue_id.get() != e.issue_id || m_guid.get().isEmpty();
}

// The |= operator does not short-circuit, so every put runs even after a change was found. The
// order matters: the address is stored before the guid is cut from it, and the date text before it
// is parsed.
bool PublicationModel::assignFromEntry(const PublistEntry& e, bool announce) {
    bool changed = put(m_id, e.id, announce);
    changed |= put(m_name, e.name, announce);
    changed |= put(m_description, e.description, announce);
    const bool newUrl = put(m_url, e.url, announce);
    changed |= newUrl;
    changed |= put(m_issue_tag, e.issue_tag, announce);
    changed |= put(m_is_showcase, e.is_showcase, announce);
    if (put(m_date, e.date, announce)) {
        changed = true;
        // A date of another form keeps the previous instant (the moment the issue was made).
        const QDateTime parsed = dateFromString(date());
        if (parsed.isValid()) changed |= put(m_dateObject, parsed, announce);
    }
    changed |= put(m_keywords, e.keywords, announce);
    changed |= put(m_periodical_id, e.periodical_id, announce);
    changed |= put(m_edition_id, e.edition_id, announce);
    changed |= put(m_issue_id, e.issue_id, announce);
    // With an unchanged address a guid that is already set is kept, also one that came from a
    // stored record. It is derived anew when the address changes or when there is none yet.
    if (newUrl || guid().isEmpty()) changed |= put(m_guid, IssueFileNames::guidFromUrl(url()), announce);
    return changed;
}

// Values outside the range are pulled in before the comparison: 120 is stored as 100 and -5 as 0,
// so a repeated 120 counts as no change.
void PublicationModel::setPercentDownloaded(int v) {
    changed(assign(m_percent_downloaded, std::clamp(v, 0, 100)), LocalStateField::PercentDownloaded);
}

// The queue state is not among the stored keys; it lasts as long as the object. The early return
// keeps listeners from hearing about a state that did not change.
void PublicationModel::setQueueState(QueueState state) {
    if (state == m_queueState) return;
    m_queueState = state;
    emit queueStateChanged();
}

// Applies a partial or whole record through the setters: keys that are absent leave their fields
// alone, and unknown keys are skipped. A value that cannot be converted becomes the type's
// default, so a percentage of "abc" is stored as 0.
void PublicationModel::updateFromObj(const QVariantMap& r) {
    // The map is walked in key order, so "date" is applied before "dateObject" and a stored
    // instant is set last of the two.
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        const QString& k = it.key();
        const QVariant& v = it.value();
        if (k == QLatin1String("id")) setId(v.toInt());
        else if (k == QLatin1String("name")) setName(v.toString());
        else if (k == QLatin1String("description")) setDescription(v.toString());
        else if (k == QLatin1String("guid")) setGuid(v.toString());
        else if (k == QLatin1String("issue_tag")) setIssueTag(v.toString());
        else if (k == QLatin1String("url")) setUrl(v.toString());
        else if (k == QLatin1String("keywords")) setKeywords(v.toString());
        else if (k == QLatin1String("periodical_id")) setPeriodicalId(v.toString());
        else if (k == QLatin1String("issue_id")) setIssueId(v.toString());
        else if (k == QLatin1String("edition_id")) setEditionId(v.toString());
        else if (k == QLatin1String("is_showcase")) setIsShowcase(v.toBool());
        else if (k == QLatin1String("date")) setDate(v.toString());
        else if (k == QLatin1String("dateObject")) setDateObject(v.toDateTime());
        else if (k == QLatin1String("favorite")) setFavorite(v.toBool());
        else if (k == QLatin1String("last_page_viewed")) setLastPageViewed(v.toString());
        else if (k == QLatin1String("download_finish_time")) setDownloadFinishTime(v.toLongLong());
        else if (k == QLatin1String("download_start_time")) setDownloadStartTime(v.toLongLong());
        else if (k == QLatin1String("percent_downloaded")) setPercentDownloaded(v.toInt());
        else if (k == QLatin1String("is_ready_to_view")) setIsReadyToView(v.toBool());
        else if (k == QLatin1String("status")) setStatus(v.toString());
        else if (k == QLatin1String("newEditionAvailable")) setNewEditionAvailable(v.toBool());
        else if (k == QLatin1String("useLowResImage")) setUseLowResImage(v.toBool());
    }
}

// Paths are left out because they are worked out from the guid and the current storage directory
// on each call.
QVariantMap PublicationModel::toStored() const {
    return {
        {QStringLiteral("id"), id()},
        {QStringLiteral("name"), name()},
        {QStringLiteral("description"), description()},
        {QStringLiteral("guid"), guid()},
        {QStringLiteral("issue_tag"), issue_tag()},
        {QStringLiteral("url"), url()},
        {QStringLiteral("keywords"), keywords()},
        {QStringLiteral("periodical_id"), periodical_id()},
        {QStringLiteral("issue_id"), issue_id()},
        {QStringLiteral("edition_id"), edition_id()},
        {QStringLiteral("is_showcase"), is_showcase()},
        {QStringLiteral("date"), date()},
        {QStringLiteral("dateObject"), dateObject()},
        {QStringLiteral("favorite"), favorite()},
        {QStringLiteral("last_page_viewed"), last_page_viewed()},
        {QStringLiteral("download_finish_time"), download_finish_time()},
        {QStringLiteral("download_start_time"), download_start_time()},
        {QStringLiteral("percent_downloaded"), percent_downloaded()},
        {QStringLiteral("is_ready_to_view"), is_ready_to_view()},
        {QStringLiteral("status"), status()},
        {QStringLiteral("newEditionAvailable"), newEditionAvailable()},
        {QStringLiteral("useLowResImage"), useLowResImage()},
    };
}

void PublicationModel::fromStored(const QVariantMap& fields) { updateFromObj(fields); }

void PublicationModel::writeStored(StoreWriter& w) const {
    // toStored()'s map, key by key in its order.
    auto key = [&w](const char* k) { w.text(QLatin1StringView(k)); };
    // The count must equal the number of key and value pairs written below. A new field raises it
    // and goes in at its sorted place, since QVariantMap orders its keys by character code:
    // "is_showcase" comes before "issue_id" because "_" sorts before "s".
    w.startMap(22);
    key("date");
    w.text(m_date.get());
    key("dateObject");
    w.dateTime(m_dateObject.get());
    key("description");
    w.text(m_description.get());
    key("download_finish_time");
    w.integer(m_download_finish_time.get());
    key("download_start_time");
    w.integer(m_download_start_time.get());
    key("edition_id");
    w.text(m_edition_id.get());
    key("favorite");
    w.boolean(m_favorite.get());
    key("guid");
    w.text(m_guid.get());
    key("id");
    w.integer(m_id.get());
    key("is_ready_to_view");
    w.boolean(m_is_ready_to_view.get());
    key("is_showcase");
    w.boolean(m_is_showcase.get());
    key("issue_id");
    w.text(m_issue_id.get());
    key("issue_tag");
    w.text(m_issue_tag.get());
    key("keywords");
    w.text(m_keywords.get());
    key("last_page_viewed");
    w.text(m_last_page_viewed.get());
    key("name");
    w.text(m_name.get());
    key("newEditionAvailable");
    w.boolean(m_newEditionAvailable.get());
    key("percent_downloaded");
    w.integer(m_percent_downloaded.get());
    key("periodical_id");
    w.text(m_periodical_id.get());
    key("status");
    w.text(m_status.get());
    key("url");
    w.text(m_url.get());
    key("useLowResImage");
    w.boolean(m_useLowResImage.get());
}

// The fields are joined and lowered as one text, so a search term has to be lowered as well before
// it is compared.
QString PublicationModel::searchText() const {
    return (name() + issue_tag() + description() + keywords()).toLower();
}

bool PublicationModel::hasSafeGuid() const { return IssueFileNames::isSafeGuid(guid()); }

// Empty when the guid is unsafe or there is no storage directory; callers must test for that
// before they append a file name.
QString PublicationModel::pathToFolder() const {
    return IssueFileNames::issueFolder(Runtime::storageDirectory(), guid());
}

QString PublicationModel::downloadManifest() const {
    return IssueFileNames::markerFile(Runtime::storageDirectory(), guid());
}

bool PublicationModel::isDownloading() const {
    return m_queueState == QueueState::Waiting || m_queueState == QueueState::Running;
}

// Keeps the trailing "/", so a file name can be appended directly: "issues/7/a.gzip" gives
// "issues/7/". An address without "/" gives an empty base.
QString PublicationModel::baseURL() const {
    const QString u = url();
    return u.left(u.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList PublicationModel::multiDPIBitmapBookshelf() const {
    QStringList out;
    for (const char* f : BOOKSHELF_FILES) out << baseURL() + QLatin1String(f);
    return out;
}

QStringList PublicationModel::multiDPIBitmapShowcase() const {
    QStringList out;
    for (const char* f : (Runtime::isDesktop() ? DESKTOP_SHOWCASE_FILES : SHOWCASE_FILES))
        out << baseURL() + QLatin1String(f);
    return out;
}

QString PublicationModel::bookshelfURL() const {
    const QString source = multiDPIBitmapBookshelf().at(dpiIndex(Runtime::dpiClass()));
    const QString folder = pathToFolder();
    if (!folder.isEmpty()) {
        const QString fileName = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
        for (const QString& local : {fileName, QStringLiteral("bookshelf.png")}) {
            const QFileInfo fi(folder + QLatin1Char('/') + local);
            if (!local.isEmpty() && fi.isFile()) return QStringLiteral("file://") + QDir::toNativeSeparators(fi.absoluteFilePath());
        }
    }
    if (useLowResImage()) return withFileName(source, QStringLiteral("bookshelf.png"));
    return existingLocalCover(source, {QStringLiteral("bookshelf.png")});
}

// Unlike bookshelfURL, this does not look in the downloaded issue's folder. On the desktop the
// source is itself a bookshelf picture, so for a local issue the fallbacks lead from there to
// "showcase.png" and then "bookshelf.png".
QString PublicationModel::showcaseURL() const {
    const QString source = multiDPIBitmapShowcase().at(dpiIndex(Runtime::dpiClass()));
    // The low-resolution flag is stored: a local issue that failed once
    // still finds whichever low-resolution picture its folder has.
    if (useLowResImage())
        return existingLocalCover(withFileName(source, QStringLiteral("showcase.png")), {QStringLiteral("bookshelf.png")});
    return existingLocalCover(source, {QStringLiteral("showcase.png"), QStringLiteral("bookshelf.png")});
}

void PublicationModel::deleteFromDevice() {
    // Both requests go out before the files are touched, so that a directly connected listener can
    // stop writing before the folder is renamed and removed.
    deleteOnDemandContentOnly();
    emit stopDownloadRequested();
    // An unsafe guid names no file of ours: only the local state is reset.
    IssueStorage::removeIssueFiles(guid(), this, [this](bool ok) {
        // This may run before deleteFromDevice returns, namely when there is no folder to remove.
        // If the removal fails, the fields keep their values and deleteFailed is dispatched
        // instead.
        if (ok) finishDelete();
        else {
            Log::warn(TAG, QStringLiteral("deleteFromDevice() could not remove the issue folder"));
            deleteFailed.dispatch();
        }
    });
}

// The fields are reset before filesDeleted and the event go out, so listeners already see the
// issue as not downloaded. Catalogue fields stay as they are, which lets the issue be listed and
// fetched again.
void PublicationModel::finishDelete() {
    setPercentDownloaded(0);
    setStatus(QStringLiteral(""));
    setDownloadFinishTime(0);
    setDownloadStartTime(0);
    setLastPageViewed(QStringLiteral(""));
    setFavorite(false);
    setIsReadyToView(false);
    // The strong pointer also keeps the object alive while listeners run, should one of them drop
    // the last other reference. It is null when no shared_ptr owns the object.
    PublicationModelPtr self = weak_from_this().lock();
    emit filesDeleted();
    PubEvent e(self, PubEvent::PUB_DELETED, false);
    EventDispatcher::dispatch(this, e);
}

void PublicationModel::deleteOnDemandContentOnly() {
    // An unsafe guid must not reach listeners that may build a path from it.
    if (!hasSafeGuid()) return;
    emit onDemandContentDeletionRequested();
}

// Orders newest first: a negative result puts a before b, so instants of 2000 and 1000 give -1.
int PublicationModel::dateSorter(const PublicationModel& a, const PublicationModel& b) {
    const qint64 ta = a.dateObject().toMSecsSinceEpoch();
    const qint64 tb = b.dateObject().toMSecsSinceEpoch();
    if (ta == tb) return 0;
    return ta > tb ? -1 : 1;
}

// A null entity is rejected too, since casting an empty pointer gives an empty pointer.
bool PublicationModel::pubFilter(const IEntityPtr& entity) {
    return std::dynamic_pointer_cast<PublicationModel>(entity) != nullptr;
}

// Creation events need a channel of their own because a failed creation has no model to dispatch
// on. The object belongs to the thread of the first call and is not deleted; as createFromFolder
// makes it the parent of its watchers, that method must be called on the same thread.
QObject* PublicationModel::dispatcher() {
    static QObject* channel = new QObject;
    return channel;
}

// Converts to UTC first, because dateFromString reads the text back as UTC.
QString PublicationModel::dateToString(const QDateTime& dt) {
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime PublicationModel::dateFromString(const QString& text) {
    // "yyyy-MM-dd HH:mm:ss": integers separated by '-', then spaces, then ':'
    // (each possibly signed); whatever follows the time after a space is ignored.
    const QStringView t(text);
    // For a text whose time part is "  07:08:09 GMT", the extra space is skipped, the next space
    // cuts off "GMT", and v[3] to v[5] become 7, 8 and 9.
    const QStringView trimmedStart = t.mid(std::find_if(t.begin(), t.end(), [](QChar c) { return c != u' '; }) - t.begin());
    const qsizetype gap = trimmedStart.indexOf(u' ');
    if (gap < 0) return {};
    QStringView rest = trimmedStart.mid(gap);
    while (rest.startsWith(u' ')) rest = rest.mid(1);
    // Spaces after the day with nothing behind them count as a missing time.
    if (rest.isEmpty()) return {};
    const qsizetype end = rest.indexOf(u' ');
    const QStringView day = trimmedStart.left(gap);
    const QStringView time = end < 0 ? rest : rest.left(end);
    int v[6];
    auto read = [](QStringView part, QChar sep, int* out) {
        int n = 0;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = part.indexOf(sep, from);
            const QStringView piece = at < 0 ? part.mid(from) : part.mid(from, at - from);
            // Tested before the write, so a fourth piece is refused instead of running past the
            // three integers that out has room for. Too few pieces fail at the final test, and an
            // empty piece, as in "7::9", fails in toInt.
            if (n == 3) return false;
            bool ok = false;
            out[n++] = piece.toInt(&ok);
            if (!ok) return false;
            if (at < 0) break;
            from = at + 1;
        }
        return n == 3;
    };
    if (!read(day, u'-', v) || !read(time, u':', v + 3)) return {};
    // The pieces are only known to be integers so far; month 13 or hour 24 is turned away by the
    // validity test.
    const QDate d(v[0], v[1], v[2]);
    const QTime tm(v[3], v[4], v[5]);
    if (!d.isValid() || !tm.isValid()) return {};
    return QDateTime(d, tm, Qt::UTC);
}

// Joins five numbers from 1 to 10 as text: 3, 10, 1, 7, 10 give 3101710. The largest result,
// 1010101010, still fits an int.
int PublicationModel::randomId() {
    QString digits;
    for (int i = 0; i < 5; ++i) digits += QString::number(QRandomGenerator::global()->bounded(1, 11));
    return digits.toInt();
}

void PublicationModel::createFromFolder(const QString& folder) { createFromFolder(folder, {}); }

// A bad folder is reported inside the call; otherwise the manifest is read on a worker thread and
// the result arrives through the event loop. Either way the callback and the event both tell the
// outcome.
void PublicationModel::createFromFolder(const QString& folder, std::function<void(const PublicationModelPtr&)> done) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        announceCreation(nullptr, done);
        return;
    }
    const QString dir = QFileInfo(folder).absoluteFilePath();
    auto* watcher = new QFutureWatcher<ManifestHead>(dispatcher());
    // With the watcher as context, the handler runs on the watcher's thread, so the model is built
    // there and not on the worker.
    QObject::connect(watcher, &QFutureWatcher<ManifestHead>::finished, watcher, [watcher, dir, done] {
        const ManifestHead head = watcher->result();
        watcher->deleteLater();
        if (!head.ok) {
            announceCreation(nullptr, done);
            return;
        }
        const QString guid = QFileInfo(dir).fileName();
        auto pub = std::make_shared<PublicationModel>();
        // The address names a file inside the folder, so that baseURL gives the folder itself and
        // the covers are looked up there: folder "x/G" gives an address ending in "x/G/G.gzip".
        // The issue is marked ready at once because its pages are already on this computer.
        pub->updateFromObj({
            {QStringLiteral("guid"), guid},
            {QStringLiteral("name"), head.name},
            {QStringLiteral("id"), randomId()},
            {QStringLiteral("issue_tag"), IMPORTED_PUB_TAG},
            {QStringLiteral("description"), IMPORTED_DESCRIPTION},
            {QStringLiteral("url"), QUrl::fromPercentEncoding(QUrl::fromLocalFile(dir + QLatin1Char('/') + guid + QStringLiteral(".gzip")).toEncoded())},
            {QStringLiteral("periodical_id"), QStringLiteral("")},
            {QStringLiteral("is_ready_to_view"), true},
            {QStringLiteral("download_start_time"), QDateTime::currentMSecsSinceEpoch()},
        });
        announceCreation(pub, done);
    });
    // The future is set after the connection is made, so that a read that finishes quickly cannot
    // be missed.
    watcher->setFuture(QtConcurrent::run([dir] { return readManifestHead(dir + QStringLiteral("/index.xml")); }));
}
