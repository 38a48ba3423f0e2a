#pragma once
// Named local key-value stores that survive restarts.
//
// LocalStore::named("rzstore") returns the one shared instance of that name,
// so every part that opens a name sees the same data at once. Values are
// QVariant trees: bool, numbers, QString, QByteArray, QDateTime, QUrl,
// QVariantList, QVariantMap, QStringList, and records of registered model
// classes (StorableRecord, held as std::shared_ptr) anywhere in the tree.
//
//   // at start-up, once per class:
//   LocalStore::registerClassAlias<PublicationModel>("PublicationModelAlias");
//
//   auto* so = LocalStore::named("entities");
//   so->setValue("anna", QVariantMap{{"17", LocalStore::recordValue(pub)}});
//   so->flush();
//   ...
//   auto pub = LocalStore::recordFrom<PublicationModel>(map.value("17"));
//
// A record comes back, after a restart, as a new object of the class that
// its alias was registered for (made with its default constructor, then
// fromStored() with the stored fields). A record of an unregistered class is
// stored as its plain field map, and comes back as a QVariantMap.
//
// Storage: one file per store, "<storage directory>/localstores/<name>.store"
// (Runtime::storageDirectory()), CBOR, written whole through QSaveFile on
// flush(), so an interrupted flush leaves the previous file intact. Unflushed
// changes are written by flushAll(), which also runs when the application
// quits. A store file that cannot be read is logged, renamed aside to
// "<name>.store.damaged-<yyyyMMdd-hhmmss>" (kept, not deleted) and the store
// starts empty.
//
// UI thread only.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <typeindex>

class StoreWriter;

// A model object that a local store can keep.
class StorableRecord {
public:
    virtual ~StorableRecord() = default;
    // The fields to store; values follow the same rules as store values.
    virtual QVariantMap toStored() const = 0;
    // Sets the fields from a stored map (the object was default-constructed).
    virtual void fromStored(const QVariantMap& fields) = 0;
    // Writes the fields as one map, the same bytes as writer.map(toStored())
    // gives: the same keys, in QVariantMap order (QString's operator<), each
    // with the value in its stored form. Records kept by the thousand write
    // themselves to spare the field map; the default writes toStored().
    virtual void writeStored(StoreWriter& writer) const;

protected:
    // A class whose every change of a stored field calls forgetStoredForm()
    // (before the change is announced) calls this in its constructor: the
    // bytes of its record are then kept once written, and copied by every
    // later write until the record changes, so that a store of many
    // thousand records that mostly stay as they were is written quickly.
    void keepStoredForm() { m_keepsStoredForm = true; }
    void forgetStoredForm() { m_storedForm.clear(); }

private:
    friend class StoreWriter;
    bool m_keepsStoredForm = false;
    // The record's bytes as last written (empty: not known).
    mutable QByteArray m_storedForm;
};
using StorableRecordPtr = std::shared_ptr<StorableRecord>;
Q_DECLARE_METATYPE(StorableRecordPtr)

// Appends store values to the bytes of a store file (CBOR, maps and arrays of
// known length). Each call writes one value; a map of n entries is
// startMap(n) followed by n key/value pairs. The array is complete when the
// writer is destroyed; nothing else may change it meanwhile.
class StoreWriter {
public:
    // storeName names the store in log lines.
    explicit StoreWriter(QByteArray* out, QString storeName = {});
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    void startMap(qsizetype entries);
    void startArray(qsizetype items);
    // A key or text known to be ASCII.
    void text(QLatin1StringView ascii);
    void text(QStringView text);
    void integer(qint64 v);
    void boolean(bool v);
    // The same form as a QDateTime value.
    void dateTime(const QDateTime& v);
    // Any store value (records included), as LocalStore writes it.
    void value(const QVariant& v);
    // Works out the stored form of a record that keeps it (see
    // StorableRecord::keepStoredForm) ahead of the next write. Any thread,
    // while no other thread uses the record.
    static void prepareStoredForm(const StorableRecord& record);
    // The bytes value(record) writes (the kept ones when the record keeps them).
    static QByteArray storedForm(const StorableRecord& record, const QString& storeName = {});
    void map(const QVariantMap& m);
    // From now on a record is not written (its place gets null) but noted:
    // a writer on a worker thread must not read the live objects records are.
    void refuseRecords() { m_refuseRecords = true; }
    bool metRecord() const { return m_metRecord; }

private:
    // n bytes to write at the end of the array.
    char* room(qsizetype n);
    void raw(const char* bytes, qsizetype n);
    void head(quint8 major, quint64 v);
    void record(const StorableRecord* rec);

    QByteArray* m_out;
    qsizetype m_size;  // bytes written; the array may be longer until the end
    QString m_storeName;
    bool m_refuseRecords = false;
    bool m_metRecord = false;
};

class LocalStore {
public:
    // The shared store of that name, loaded from disk at its first use.
    // Names use letters, digits, '.', '_' and '-'; other characters are
    // encoded in the file name.
    static LocalStore* named(const QString& name);

    const QString& name() const { return m_name; }

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const { return m_data.contains(key); }
    QStringList keys() const { return m_data.keys(); }
    // Stores a value in memory; flush() writes it. An invalid QVariant removes the key.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Removes every key (in memory; flush() writes the empty store).
    void clear();
    // The whole data map.
    const QVariantMap& data() const { return m_data; }

    // Writes the store to disk now. Returns false (and logs) when writing
    // failed; the previous file then stays as it was.
    bool flush();
    bool isDirty() const { return m_dirty; }
    // Writes the store as it is now, encoded and written on a worker thread
    // through the same one-file commit as flush(); `done` gets the outcome on
    // the UI thread (not called when the store was dropped meanwhile). A
    // flush() or flushAll() meanwhile waits for it, so that the writes land
    // in order. Records (live objects) are encoded on the calling thread
    // before the worker starts (quickly for those that keep their stored
    // form); the worker writes their bytes.
    void flushInBackground(std::function<void(bool written)> done = {});
    // Whether a background write is under way: true until its outcome has
    // been taken on the UI thread (`done` called).
    bool isWritingInBackground() const;

    // Flushes every store whose content differs from its file (records
    // changed in place included).
    static void flushAll();

    // Registers a record class under its alias (the class tag in the files).
    template <typename T>
    static void registerClassAlias(const QString& alias) {
        static_assert(std::is_base_of_v<StorableRecord, T>, "T must be a StorableRecord");
        registerFactory(alias, std::type_index(typeid(T)), [] { return StorableRecordPtr(std::make_shared<T>()); });
    }
    static bool isAliasRegistered(const QString& alias);

    // A record wrapped for storing in a value tree.
    static QVariant recordValue(const StorableRecordPtr& record) { return QVariant::fromValue(record); }
    // The record held by a value, cast to T; nullptr when it holds none of that class.
    template <typename T>
    static std::shared_ptr<T> recordFrom(const QVariant& v) {
        if (v.metaType() != QMetaType::fromType<StorableRecordPtr>()) return {};
        return std::dynamic_pointer_cast<T>(v.value<StorableRecordPtr>());
    }

    // The file a store of that name is kept in.
    static QString filePathFor(const QString& name);

    // Drops every instance without flushing (a test that changes the storage
    // directory or simulates a restart calls this; the next named() reloads).
    static void resetAllForTests();
    // Simulates a crash in the middle of the next flush (after writing the
    // temporary file, before committing it). Tests only.
    static void failNextFlushForTests();

    ~LocalStore();

private:
    explicit LocalStore(QString name);
    static void registerFactory(const QString& alias, std::type_index type, std::function<StorableRecordPtr()> make);
    void load();
    QByteArray encoded() const;
    // A value holding records, encoded on the calling thread for a worker to write.
    QVariant encodedHere(const QVariant& value) const;
    bool write(const QByteArray& bytes);
    // Writes the bytes to the store's file, atomically; any thread.
    static bool writeFile(const QString& path, const QString& name, const QByteArray& bytes, bool failForTests);
    // Waits for the background write, then takes its outcome.
    void waitForBackgroundWrite();
    void finishBackgroundWrite();

    QString m_name;
    QString m_path;
    QVariantMap m_data;
    bool m_dirty = false;
    // The bytes last read from or written to the file (flushAll compares).
    QByteArray m_fileBytes;
    // Changes since the store was made (setValue, remove, clear).
    quint64 m_changes = 0;
    // The background write under way, if any.
    struct BackgroundWrite;
    std::shared_ptr<BackgroundWrite> m_background;
};
