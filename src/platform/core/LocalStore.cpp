#include "platform/core/LocalStore.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <map>
#include <unordered_map>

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

// Values are written straight into a QCborStreamWriter, in one pass: a
// QCborMap looks keys up linearly on insert, so building one key by key is
// quadratic for stores with many thousand keys. The bytes are the same as
// QCborValue::toCbor() of the equivalent tree gives, so files written before
// and after read alike.
void encode(QCborStreamWriter& w, const QVariant& v, const QString& storeName);

void encodeMap(QCborStreamWriter& w, const QVariantMap& m, const QString& storeName) {
    w.startMap(quint64(m.size()));
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        w.append(it.key());
        encode(w, it.value(), storeName);
    }
    w.endMap();
}

void encode(QCborStreamWriter& w, const QVariant& v, const QString& storeName) {
    if (!v.isValid() || v.isNull()) {
        w.appendNull();
        return;
    }
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<StorableRecordPtr>()) {
        const StorableRecordPtr rec = v.value<StorableRecordPtr>();
        if (!rec) {
            w.appendNull();
            return;
        }
        auto& aliases = registry().aliases;
        auto found = aliases.find(std::type_index(typeid(*rec)));
        if (found == aliases.end()) {
            Log::warn(kTag, QStringLiteral("Store %1: record of class %2 has no registered alias, stored as plain fields")
                                .arg(storeName, QString::fromLatin1(typeid(*rec).name())));
            encodeMap(w, rec->toStored(), storeName);
            return;
        }
        w.append(kRecordTag);
        w.startArray(2);
        w.append(found->second);
        encodeMap(w, rec->toStored(), storeName);
        w.endArray();
        return;
    }
    switch (type.id()) {
    case QMetaType::QVariantMap:
        encodeMap(w, v.toMap(), storeName);
        return;
    case QMetaType::QVariantHash: {
        const QVariantHash h = v.toHash();
        QVariantMap m;
        for (auto it = h.constBegin(); it != h.constEnd(); ++it) m.insert(it.key(), it.value());
        encodeMap(w, m, storeName);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = v.toList();
        w.startArray(quint64(items.size()));
        for (const QVariant& item : items) encode(w, item, storeName);
        w.endArray();
        return;
    }
    default:
        break;
    }
    encodeLeaf(v, storeName).toCbor(w);
}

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

LocalStore::LocalStore(QString name) : m_name(std::move(name)), m_path(filePathFor(m_name)) { load(); }

LocalStore::~LocalStore() = default;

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
}

void LocalStore::remove(const QString& key) {
    if (m_data.remove(key) > 0) m_dirty = true;
}

void LocalStore::clear() {
    m_data.clear();
    m_dirty = true;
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
        m_fileHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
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
    QCborStreamWriter w(&bytes);
    w.startMap(3);
    w.append(QStringLiteral("format"));
    w.append(kFormat);
    w.append(QStringLiteral("version"));
    w.append(qint64(kVersion));
    w.append(QStringLiteral("data"));
    encodeMap(w, m_data, m_name);
    w.endMap();
    return bytes;
}

bool LocalStore::flush() { return write(encoded()); }

bool LocalStore::write(const QByteArray& bytes) {
    // The stores' folder is made on demand, the storage directory is not:
    // a store whose storage directory went away (a test's) is not recreated.
    const QFileInfo folder(QFileInfo(m_path).absolutePath());
    if (!folder.isDir() && !(QFileInfo(folder.absolutePath()).isDir() &&
                             QDir().mkdir(folder.absoluteFilePath(), FileOps::PRIVATE_FOLDER))) {
        Log::error(kTag, QStringLiteral("Store %1 cannot be written: no folder %2").arg(m_name, folder.absoluteFilePath()));
        return false;
    }
    QSaveFile file(m_path);
    // A store is the user's alone; a new file would otherwise be readable by all.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(FileOps::PRIVATE_FILE) ||
        file.write(bytes) != bytes.size()) {
        Log::error(kTag, QStringLiteral("Store %1 cannot be written: %2").arg(m_name, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (registry().failNextFlush) {
        // The temporary file is written; dropping it now is what a crash
        // before the commit leaves behind.
        registry().failNextFlush = false;
        file.cancelWriting();
        Log::error(kTag, QStringLiteral("Store %1: flush interrupted").arg(m_name));
        return false;
    }
    if (!file.commit()) {
        Log::error(kTag, QStringLiteral("Store %1 cannot be written: %2").arg(m_name, file.errorString()));
        return false;
    }
    m_dirty = false;
    m_fileHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    return true;
}

void LocalStore::flushAll() {
    for (auto& [name, store] : registry().stores) {
        const QByteArray bytes = store->encoded();
        if (store->m_dirty || QCryptographicHash::hash(bytes, QCryptographicHash::Sha1) != store->m_fileHash)
            store->write(bytes);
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
