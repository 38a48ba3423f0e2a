#include "platform/core/LocalStore.h"
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace {
const QString kTag = QStringLiteral("LocalStore");
const QString kFormat = QStringLiteral("kelbrin-localstore");
constexpr int kVersion = 1;
// CBOR tag 27: "serialised language-independent object", [class name, fields].
constexpr QCborTag kRecordTag = QCborTag(27);
// Our own files, but a damaged one must not make us allocate without bound.
constexpr qint64 kMaxStoreFileBytes = 512LL * 1024 * 1024;

struct Registry {
    std::map<QString, std::unique_ptr<LocalStore>> stores;
    QHash<QString, std::function<StorableRecordPtr()>> factories;
    std::unordered_map<std::type_index, QString> aliases;
    bool quitHooked = false;
    bool failNextFlush = false;
    ~Registry() {
        // Process end: write what was not flushed.
        LocalStore::flushAll();
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

QString encodedName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("_");
    QString out;
    for (QChar c : name) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
            c == u'-' || c == u'.') {
            out += c;
        } else {
            for (char b : QString(c).toUtf8())
                out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

// A single value that is neither a container nor a record.
QCborValue encodeLeaf(const QVariant& v, const QString& storeName) {
    const QMetaType type = v.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return QCborValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QCborValue(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return QCborValue(v.toDouble());
        return QCborValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(v.toDouble());
    case QMetaType::QString:
        return QCborValue(v.toString());
    case QMetaType::QByteArray:
        return QCborValue(v.toByteArray());
    case QMetaType::QDateTime:
        return QCborValue(v.toDateTime());
    case QMetaType::QUrl:
        return QCborValue(v.toUrl());
    default:
        break;
    }
    const QCborValue fallback = QCborValue::fromVariant(v);
    if (fallback.isUndefined() || fallback.isNull())
        Log::warn(kTag, QStringLiteral("Store %1: value of type %2 cannot be stored").arg(storeName, QString::fromLatin1(type.name())));
    return fallback;
}

// CBOR major types.
constexpr quint8 kMajorUnsigned = 0, kMajorNegative = 1, kMajorBytes = 2, kMajorText = 3, kMajorArray = 4,
                 kMajorMap = 5, kMajorTag = 6;
constexpr char kFalse = char(0xf4), kTrue = char(0xf5), kNull = char(0xf6);

// "yyyy-MM-ddTHH:mm:ss.zzzZ", what QDateTime::toString(Qt::ISODateWithMs)
// gives for a UTC instant of the years 1000 to 9999 (false for any other).
bool utcIsoText(const QDateTime& dt, char (&out)[24]) {
    if (dt.timeSpec() != Qt::UTC || !dt.isValid()) return false;
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1000 || d.year() > 9999) return false;
    auto put = [&out](int at, int v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v /= 10) out[at + i] = char('0' + v % 10);
    };
    put(0, d.year(), 4);
    out[4] = '-';
    put(5, d.month(), 2);
    out[7] = '-';
    put(8, d.day(), 2);
    out[10] = 'T';
    put(11, t.hour(), 2);
    out[13] = ':';
    put(14, t.minute(), 2);
    out[16] = ':';
    put(17, t.second(), 2);
    out[19] = '.';
    put(20, t.msec(), 3);
    out[23] = 'Z';
    return true;
}
}  // namespace

namespace {
// A store value already encoded on the UI thread (one that holds records),
// written as it is by a worker.
struct EncodedValue {
    QByteArray bytes;
};

// A list of records, each as its stored bytes (copied from the records that
// keep their form, encoded on the UI thread for the others).
struct EncodedRecordList {
    QList<QByteArray> records;
};

// Whether a record is at the top of the value or among its direct entries:
// where stores keep them (a list of records, a map of them). Deeper levels
// are not walked here, since a tree of marks can hold millions of values;
// the worker meets any record further down, and the store is then written
// on the UI thread instead (see finishBackgroundWrite).
bool holdsRecordNearTop(const QVariant& v) {
    const QMetaType recordType = QMetaType::fromType<StorableRecordPtr>();
    if (v.metaType() == recordType) return true;
    auto isRecord = [&recordType](const QVariant& item) { return item.metaType() == recordType; };
    switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
        const QVariantMap& m = *static_cast<const QVariantMap*>(v.constData());
        return std::any_of(m.cbegin(), m.cend(), isRecord);
    }
    case QMetaType::QVariantHash: {
        const QVariantHash& h = *static_cast<const QVariantHash*>(v.constData());
        return std::any_of(h.cbegin(), h.cend(), isRecord);
    }
    case QMetaType::QVariantList: {
        const QVariantList& items = *static_cast<const QVariantList*>(v.constData());
        return std::any_of(items.cbegin(), items.cend(), isRecord);
    }
    default:
        return false;
    }
}
}  // namespace

// The bytes are the same as QCborValue::toCbor() of the equivalent tree
// gives (shortest heads, definite lengths), so files written before and after
// read alike. A QCborMap is never built: it looks keys up linearly on insert,
// which is quadratic for stores with many thousand keys.
StoreWriter::StoreWriter(QByteArray* out, QString storeName)
    : m_out(out), m_size(out->size()), m_storeName(std::move(storeName)) {}

StoreWriter::~StoreWriter() { m_out->resize(m_size); }

char* StoreWriter::room(qsizetype n) {
    // The bytes are written in place; the array grows in large steps and is
    // cut to the written size at the end.
    if (m_size + n > m_out->size()) m_out->resize(std::max(m_out->size() * 2, m_size + n + 4096));
    char* at = m_out->data() + m_size;
    m_size += n;
    return at;
}

void StoreWriter::raw(const char* bytes, qsizetype n) {
    if (n > 0) memcpy(room(n), bytes, size_t(n));
}

void StoreWriter::head(quint8 major, quint64 v) {
    const char m = char(major << 5);
    if (v < 24) {
        *room(1) = char(m | char(v));
        return;
    }
    const int bytes = v <= 0xff ? 1 : v <= 0xffff ? 2 : v <= 0xffffffffULL ? 4 : 8;
    char* at = room(1 + bytes);
    at[0] = char(m | (bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27));
    for (int i = bytes; i >= 1; --i, v >>= 8) at[i] = char(v & 0xff);
}

void StoreWriter::startMap(qsizetype entries) { head(kMajorMap, quint64(entries)); }
void StoreWriter::startArray(qsizetype items) { head(kMajorArray, quint64(items)); }

void StoreWriter::text(QLatin1StringView ascii) {
    head(kMajorText, quint64(ascii.size()));
    raw(ascii.data(), ascii.size());
}

void StoreWriter::text(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i) any |= p[i];
    if (any >= 0x80) {
        const QByteArray utf8 = text.toUtf8();
        head(kMajorText, quint64(utf8.size()));
        raw(utf8.constData(), utf8.size());
        return;
    }
    head(kMajorText, quint64(n));
    char* dst = room(n);
    for (qsizetype i = 0; i < n; ++i) dst[i] = char(p[i]);
}

void StoreWriter::integer(qint64 v) {
    if (v >= 0)
        head(kMajorUnsigned, quint64(v));
    else
        head(kMajorNegative, ~quint64(v));
}

void StoreWriter::boolean(bool v) { *room(1) = v ? kTrue : kFalse; }

void StoreWriter::dateTime(const QDateTime& v) {
    char iso[24];
    if (!utcIsoText(v, iso)) {
        const QByteArray bytes = QCborValue(v).toCbor();
        raw(bytes.constData(), bytes.size());
        return;
    }
    head(kMajorTag, quint64(QCborKnownTags::DateTimeString));
    head(kMajorText, sizeof iso);
    raw(iso, sizeof iso);
}

void StoreWriter::map(const QVariantMap& m) {
    startMap(m.size());
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        text(it.key());
        value(it.value());
    }
}

void StoreWriter::record(const StorableRecord* rec) {
    if (rec->m_keepsStoredForm && !rec->m_storedForm.isEmpty()) {
        raw(rec->m_storedForm.constData(), rec->m_storedForm.size());
        return;
    }
    auto& aliases = registry().aliases;
    auto found = aliases.find(std::type_index(typeid(*rec)));
    if (found == aliases.end()) {
        Log::warn(kTag, QStringLiteral(
                            "Store %1: record of class %2 has no registered alias, stored as plain fields")
                            .arg(m_storeName, QString::fromLatin1(typeid(*rec).name())));
        rec->writeStored(*this);
        return;
    }
    const qsizetype start = m_size;
    head(kMajorTag, quint64(kRecordTag));
    startArray(2);
    text(found->second);
    rec->writeStored(*this);
    if (rec->m_keepsStoredForm) rec->m_storedForm = QByteArray(m_out->constData() + start, m_size - start);
}

void StoreWriter::prepareStoredForm(const StorableRecord& record) {
    if (!record.m_keepsStoredForm || !record.m_storedForm.isEmpty()) return;
    QByteArray scratch;
    StoreWriter w(&scratch);
    w.record(&record);
}

QByteArray StoreWriter::storedForm(const StorableRecord& record, const QString& storeName) {
    if (record.m_keepsStoredForm && !record.m_storedForm.isEmpty()) return record.m_storedForm;
    QByteArray bytes;
    {
        StoreWriter w(&bytes, storeName);
        w.record(&record);
    }
    return bytes;
}

void StoreWriter::value(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        *room(1) = kNull;
        return;
    }
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<EncodedValue>()) {
        const QByteArray& bytes = static_cast<const EncodedValue*>(v.constData())->bytes;
        raw(bytes.constData(), bytes.size());
        return;
    }
    if (type == QMetaType::fromType<EncodedRecordList>()) {
        const QList<QByteArray>& records = static_cast<const EncodedRecordList*>(v.constData())->records;
        startArray(records.size());
        for (const QByteArray& bytes : records) raw(bytes.constData(), bytes.size());
        return;
    }
    if (type == QMetaType::fromType<StorableRecordPtr>() && m_refuseRecords) {
        m_metRecord = true;
        *room(1) = kNull;
        return;
    }
    if (type == QMetaType::fromType<StorableRecordPtr>()) {
        const StorableRecordPtr& rec = *static_cast<const StorableRecordPtr*>(v.constData());
        if (rec)
            record(rec.get());
        else
            *room(1) = kNull;
        return;
    }
    switch (type.id()) {
    case QMetaType::QVariantMap:
        map(*static_cast<const QVariantMap*>(v.constData()));
        return;
    case QMetaType::QVariantHash: {
        const QVariantHash& h = *static_cast<const QVariantHash*>(v.constData());
        QVariantMap m;
        for (auto it = h.constBegin(); it != h.constEnd(); ++it) m.insert(it.key(), it.value());
        map(m);
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList& items = *static_cast<const QVariantList*>(v.constData());
        startArray(items.size());
        for (const QVariant& item : items) value(item);
        return;
    }
    case QMetaType::QStringList: {
        const QStringList& items = *static_cast<const QStringList*>(v.constData());
        startArray(items.size());
        for (const QString& item : items) text(item);
        return;
    }
    case QMetaType::Bool:
        boolean(v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        integer(v.toLongLong());
        return;
    case QMetaType::QString:
        text(*static_cast<const QString*>(v.constData()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        head(kMajorBytes, quint64(b.size()));
        raw(b.constData(), b.size());
        return;
    }
    case QMetaType::QDateTime:
        dateTime(*static_cast<const QDateTime*>(v.constData()));
        return;
    default:
        break;
    }
    const QByteArray leaf = encodeLeaf(v, m_storeName).toCbor();
    raw(leaf.constData(), leaf.size());
}

void StorableRecord::writeStored(StoreWriter& writer) const { writer.map(toStored()); }

namespace {
QVariant decode(const QCborValue& c, const QString& storeName);

QVariantMap decodeMap(const QCborMap& m, const QString& storeName) {
    QVariantMap out;
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) out.insert(it.key().toString(), decode(it.value(), storeName));
    return out;
}

QVariant decode(const QCborValue& c, const QString& storeName) {
    if (c.isTag() && c.tag() == kRecordTag) {
        const QCborValue body = c.taggedValue();
        const QCborArray parts = body.toArray();
        if (!body.isArray() || parts.size() != 2 || !parts.at(0).isString() || !parts.at(1).isMap()) {
            Log::warn(kTag, QStringLiteral("Store %1: malformed record left out").arg(storeName));
            return {};
        }
        const QString alias = parts.at(0).toString();
        const QVariantMap fields = decodeMap(parts.at(1).toMap(), storeName);
        auto make = registry().factories.value(alias);
        if (!make) {
            Log::warn(kTag, QStringLiteral("Store %1: no class registered for alias %2, record read as plain fields")
                                .arg(storeName, alias));
            return fields;
        }
        // A record that cannot be rebuilt from its fields is left out; the
        // rest of the store is still read.
        try {
            StorableRecordPtr rec = make();
            rec->fromStored(fields);
            return QVariant::fromValue(rec);
        } catch (const std::exception& e) {
            Log::error(kTag, QStringLiteral("Store %1: record %2 left out: %3").arg(storeName, alias, QString::fromUtf8(e.what())));
            return {};
        }
    }
    if (c.isMap()) return decodeMap(c.toMap(), storeName);
    if (c.isArray()) {
        QVariantList out;
        for (const QCborValue& item : c.toArray()) out.append(decode(item, storeName));
        return out;
    }
    if (c.isNull() || c.isUndefined()) return {};
    return c.toVariant();
}
}  // namespace

// One background write: the worker's outcome, read by the UI thread once
// the future has finished. Owned by its store alone: the worker is waited
// for before the store lets it go.
struct LocalStore::BackgroundWrite {
    QFuture<void> future;
    QByteArray bytes;
    bool metRecord = false;
    bool written = false;
    quint64 changesAtStart = 0;
    std::function<void(bool)> done;
};

LocalStore::LocalStore(QString name) : m_name(std::move(name)), m_path(filePathFor(m_name)) { load(); }

LocalStore::~LocalStore() {
    // A write under way ends first; its outcome is not reported.
    if (m_background) m_background->future.waitForFinished();
}

LocalStore* LocalStore::named(const QString& name) {
    Registry& r = registry();
    auto it = r.stores.find(name);
    if (it != r.stores.end()) return it->second.get();
    if (!r.quitHooked && QCoreApplication::instance()) {
        r.quitHooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { LocalStore::flushAll(); });
    }
    auto* store = new LocalStore(name);
    r.stores.emplace(name, std::unique_ptr<LocalStore>(store));
    return store;
}

QString LocalStore::filePathFor(const QString& name) {
    return QDir(Runtime::storagePath(QStringLiteral("localstores"))).filePath(encodedName(name) + QStringLiteral(".store"));
}

QVariant LocalStore::value(const QString& key, const QVariant& fallback) const { return m_data.value(key, fallback); }

void LocalStore::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    m_data.insert(key, value);
    m_dirty = true;
    ++m_changes;
}

void LocalStore::remove(const QString& key) {
    if (m_data.remove(key) > 0) {
        m_dirty = true;
        ++m_changes;
    }
}

void LocalStore::clear() {
    m_data.clear();
    m_dirty = true;
    ++m_changes;
}

void LocalStore::load() {
    QFile file(m_path);
    if (!file.exists()) return;
    QString problem;
    QCborValue top;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable is not damaged: keep the file where it is.
        Log::error(kTag, QStringLiteral("Store %1 cannot be read (%2); starting empty").arg(m_name, file.errorString()));
        return;
    }
    if (file.size() > kMaxStoreFileBytes) {
        problem = QStringLiteral("file too large (%1 bytes)").arg(file.size());
    } else {
        QCborParserError err;
        const QByteArray bytes = file.readAll();
        m_fileBytes = bytes;
        top = QCborValue::fromCbor(bytes, &err);
        if (err.error != QCborError::NoError) problem = err.errorString();
        else if (!top.isMap() || top[QStringLiteral("format")].toString() != kFormat || !top[QStringLiteral("data")].isMap())
            problem = QStringLiteral("not a store file");
        else if (top[QStringLiteral("version")].toInteger() > kVersion)
            problem = QStringLiteral("written by a newer version (%1)").arg(top[QStringLiteral("version")].toInteger());
    }
    file.close();
    if (problem.isEmpty()) {
        m_data = decodeMap(top[QStringLiteral("data")].toMap(), m_name);
        return;
    }
    const QString base = m_path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + QStringLiteral("-%1").arg(n);
    if (QFile::rename(m_path, aside))
        Log::error(kTag, QStringLiteral("Store %1 is damaged (%2); set aside as %3, starting empty").arg(m_name, problem, aside));
    else
        Log::error(kTag, QStringLiteral("Store %1 is damaged (%2) and cannot be set aside; starting empty").arg(m_name, problem));
}

QByteArray LocalStore::encoded() const {
    QByteArray bytes;
    // Most flushes write about what the file holds.
    bytes.reserve(m_fileBytes.size() + m_fileBytes.size() / 8 + 256);
    {
        StoreWriter w(&bytes, m_name);
        w.startMap(3);
        w.text(QLatin1StringView("format"));
        w.text(kFormat);
        w.text(QLatin1StringView("version"));
        w.integer(kVersion);
        w.text(QLatin1StringView("data"));
        w.map(m_data);
    }
    return bytes;
}

bool LocalStore::flush() {
    waitForBackgroundWrite();
    return write(encoded());
}

bool LocalStore::write(const QByteArray& bytes) {
    const bool failForTests = std::exchange(registry().failNextFlush, false);
    if (!writeFile(m_path, m_name, bytes, failForTests)) return false;
    m_dirty = false;
    m_fileBytes = bytes;
    return true;
}

bool LocalStore::writeFile(const QString& path, const QString& name, const QByteArray& bytes, bool failForTests) {
    // The stores' folder is made on demand, the storage directory is not:
    // a store whose storage directory went away (a test's) is not recreated.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() && !(QFileInfo(folder.absolutePath()).isDir() &&
                             QDir().mkdir(folder.absoluteFilePath(), FileOps::PRIVATE_FOLDER))) {
        Log::error(kTag, QStringLiteral("Store %1 cannot be written: no folder %2").arg(name, folder.absoluteFilePath()));
        return false;
    }
    QSaveFile file(path);
    // A store is the user's alone; a new file would otherwise be readable by all.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(FileOps::PRIVATE_FILE) ||
        file.write(bytes) != bytes.size()) {
        Log::error(kTag, QStringLiteral("Store %1 cannot be written: %2").arg(name, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (failForTests) {
        // The temporary file is written; dropping it now is what a crash
        // before the commit leaves behind.
        file.cancelWriting();
        Log::error(kTag, QStringLiteral("Store %1: flush interrupted").arg(name));
        return false;
    }
    if (!file.commit()) {
        Log::error(kTag, QStringLiteral("Store %1 cannot be written: %2").arg(name, file.errorString()));
        return false;
    }
    return true;
}

QVariant LocalStore::encodedHere(const QVariant& value) const {
    // A list of records only (the common large case): each record's bytes,
    // shared with the record when it keeps them.
    if (value.metaType().id() == QMetaType::QVariantList) {
        const QVariantList& items = *static_cast<const QVariantList*>(value.constData());
        const bool onlyRecords = std::all_of(items.cbegin(), items.cend(), [](const QVariant& item) {
            return item.metaType() == QMetaType::fromType<StorableRecordPtr>() &&
                   *static_cast<const StorableRecordPtr*>(item.constData());
        });
        if (onlyRecords) {
            EncodedRecordList list;
            list.records.reserve(items.size());
            for (const QVariant& item : items) {
                const StorableRecord& record = **static_cast<const StorableRecordPtr*>(item.constData());
                list.records.append(StoreWriter::storedForm(record, m_name));
            }
            return QVariant::fromValue(std::move(list));
        }
    }
    EncodedValue encoded;
    {
        StoreWriter w(&encoded.bytes, m_name);
        w.value(value);
    }
    return QVariant::fromValue(std::move(encoded));
}

bool LocalStore::isWritingInBackground() const { return m_background != nullptr; }

void LocalStore::waitForBackgroundWrite() {
    if (!m_background) return;
    m_background->future.waitForFinished();
    finishBackgroundWrite();
}

void LocalStore::finishBackgroundWrite() {
    const std::shared_ptr<BackgroundWrite> job = std::move(m_background);
    m_background.reset();
    bool written = job->written;
    if (job->metRecord) {
        // Records are live objects: this store is written here instead.
        written = write(encoded());
    } else if (written) {
        m_fileBytes = job->bytes;
        if (m_changes == job->changesAtStart) m_dirty = false;
    }
    if (job->done) job->done(written);
}

void LocalStore::flushInBackground(std::function<void(bool written)> done) {
    waitForBackgroundWrite();
    auto job = std::make_shared<BackgroundWrite>();
    job->changesAtStart = m_changes;
    job->done = std::move(done);
    // Shared: the UI thread's next change copies. Values that hold records
    // near their top are encoded here: the worker must not read live objects.
    QVariantMap snapshot = m_data;
    for (auto it = m_data.cbegin(); it != m_data.cend(); ++it) {
        if (!holdsRecordNearTop(it.value())) continue;
        snapshot.insert(it.key(), encodedHere(it.value()));
    }
    const QString path = m_path, name = m_name;
    const qsizetype reserve = m_fileBytes.size() + m_fileBytes.size() / 8 + 256;
    const bool failForTests = std::exchange(registry().failNextFlush, false);
    m_background = job;
    BackgroundWrite* const out = job.get();
    job->future = QtConcurrent::run([out, snapshot, path, name, reserve, failForTests] {
        QByteArray bytes;
        bytes.reserve(reserve);
        {
            StoreWriter w(&bytes, name);
            w.refuseRecords();
            w.startMap(3);
            w.text(QLatin1StringView("format"));
            w.text(kFormat);
            w.text(QLatin1StringView("version"));
            w.integer(kVersion);
            w.text(QLatin1StringView("data"));
            w.map(snapshot);
            out->metRecord = w.metRecord();
        }
        if (!out->metRecord) out->written = writeFile(path, name, bytes, failForTests);
        out->bytes = std::move(bytes);
    });
    // The outcome is taken on the UI thread once the write has ended. The
    // job lives as long as its store holds it: a store dropped or flushed
    // meanwhile has taken (or dropped) it already.
    std::weak_ptr<BackgroundWrite> weak = job;
    auto* watcher = new QFutureWatcher<void>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, weak, watcher] {
        watcher->deleteLater();
        const auto job = weak.lock();
        if (job && m_background == job) finishBackgroundWrite();
    });
    watcher->setFuture(job->future);
}

void LocalStore::flushAll() {
    for (auto& [name, store] : registry().stores) {
        store->waitForBackgroundWrite();
        const QByteArray bytes = store->encoded();
        if (store->m_dirty || bytes != store->m_fileBytes) store->write(bytes);
    }
}

void LocalStore::registerFactory(const QString& alias, std::type_index type, std::function<StorableRecordPtr()> make) {
    Registry& r = registry();
    r.factories.insert(alias, std::move(make));
    r.aliases.insert_or_assign(type, alias);
}

bool LocalStore::isAliasRegistered(const QString& alias) { return registry().factories.contains(alias); }

void LocalStore::resetAllForTests() {
    registry().stores.clear();
    registry().failNextFlush = false;
}

void LocalStore::failNextFlushForTests() { registry().failNextFlush = true; }
