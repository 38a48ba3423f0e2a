#pragma once
#include "platform/core/Signal.h"
// One issue of the catalogue: the attributes the publication server sends for
// it in the publist and the local state the device adds (download status and
// progress, readiness, favourite mark, last page read).
//
// Every field is observable: a real change stores the value and dispatches one
// PropertyChangeEvent ("propertyChange") on the issue naming the field, with
// old and new value:
//
//   listen(pub.get(), PropertyChangeEvent::Type, [](Event& e) {
//       auto& c = static_cast<PropertyChangeEvent&>(e);
//       if (c.property() == QLatin1String("percent_downloaded")) ...
//   }, this);
//
// The issue's guid names its files in the storage directory: the marker file
// "<guid>.xml" and the folder "<guid>/". A guid that could leave that directory
// (see IssueFileNames::isSafeGuid) names no file: pathToFolder() and
// downloadManifest() are then "", the issue is listed but never downloaded.
//
// Issues are shared as std::shared_ptr<PublicationModel>; the catalogue keeps
// one object per id. UI thread only.
#include "platform/core/Bindable.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/IEntity.h"
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <type_traits>
#include <memory>

class PublicationModel;
using PublicationModelPtr = std::shared_ptr<PublicationModel>;

// The fields of an issue's local state, each announced by localStateChanged().
enum class LocalStateField {
    Favorite,
    LastPageViewed,
    DownloadFinishTime,
    DownloadStartTime,
    PercentDownloaded,
    IsReadyToView,
    Status,
    NewEditionAvailable,
    UseLowResImage,
};

class PublicationModel : public QObject, public IEntity, public std::enable_shared_from_this<PublicationModel> {
    Q_OBJECT
public:
    static inline const QString IMPORTED_DESCRIPTION = QStringLiteral("This project was imported for preview purposes");
    // The issue_tag of an issue imported from a folder.
    static inline const QString IMPORTED_PUB_TAG = QStringLiteral("Imported");

    // Every field at its initial value (the form used when a stored map is read back).
    PublicationModel();
    // From a publist "publication" entry.
    explicit PublicationModel(const PublistEntry& entry);
    // From a record of named values (see updateFromObj).
    explicit PublicationModel(const QVariantMap& record);
    ~PublicationModel() override;

    // IEntity
    int id() const override { return m_id; }
    void setId(int v) override { assign(m_id, v); }
    QString name() const override { return m_name; }
    void setName(const QString& v) override { assign(m_name, v); }
    QString description() const override { return m_description; }
    void setDescription(const QString& v) override { assign(m_description, v); }
    bool updateFromEntry(const PublistEntry& entry) override;
    bool differsFromEntry(const PublistEntry& entry) const override;
    QObject* asObject() override { return this; }

    // Publist attributes.
    QString guid() const { return m_guid; }
    QString issue_tag() const { return m_issue_tag; }
    QString url() const { return m_url; }
    QString keywords() const { return m_keywords; }
    QString periodical_id() const { return m_periodical_id; }
    QString issue_id() const { return m_issue_id; }
    QString edition_id() const { return m_edition_id; }
    bool is_showcase() const { return m_is_showcase; }
    QString date() const { return m_date; }
    QDateTime dateObject() const { return m_dateObject; }
    void setGuid(const QString& v) { assign(m_guid, v); }
    void setIssueTag(const QString& v) { assign(m_issue_tag, v); }
    void setUrl(const QString& v) { assign(m_url, v); }
    void setKeywords(const QString& v) { assign(m_keywords, v); }
    void setPeriodicalId(const QString& v) { assign(m_periodical_id, v); }
    void setIssueId(const QString& v) { assign(m_issue_id, v); }
    void setEditionId(const QString& v) { assign(m_edition_id, v); }
    void setIsShowcase(bool v) { assign(m_is_showcase, v); }
    void setDate(const QString& v) { assign(m_date, v); }
    void setDateObject(const QDateTime& v) { assign(m_dateObject, v); }

    // Local state.
    bool favorite() const { return m_favorite; }
    QString last_page_viewed() const { return m_last_page_viewed; }
    qint64 download_finish_time() const { return m_download_finish_time; }  // ms since epoch, 0: never
    qint64 download_start_time() const { return m_download_start_time; }    // ms since epoch, 0: never
    int percent_downloaded() const { return m_percent_downloaded; }
    bool is_ready_to_view() const { return m_is_ready_to_view; }
    QString status() const { return m_status; }  // a DownloadStatus text, "" when not downloading
    bool newEditionAvailable() const { return m_newEditionAvailable; }
    bool useLowResImage() const { return m_useLowResImage; }
    void setFavorite(bool v) { changed(assign(m_favorite, v), LocalStateField::Favorite); }
    void setLastPageViewed(const QString& v) { changed(assign(m_last_page_viewed, v), LocalStateField::LastPageViewed); }
    void setDownloadFinishTime(qint64 v) { changed(assign(m_download_finish_time, v), LocalStateField::DownloadFinishTime); }
    void setDownloadStartTime(qint64 v) { changed(assign(m_download_start_time, v), LocalStateField::DownloadStartTime); }
    // Clamped to 0..100.
    void setPercentDownloaded(int v);
    void setIsReadyToView(bool v) { changed(assign(m_is_ready_to_view, v), LocalStateField::IsReadyToView); }
    void setStatus(const QString& v) { changed(assign(m_status, v), LocalStateField::Status); }
    void setNewEditionAvailable(bool v) {
        changed(assign(m_newEditionAvailable, v), LocalStateField::NewEditionAvailable);
    }
    void setUseLowResImage(bool v) { changed(assign(m_useLowResImage, v), LocalStateField::UseLowResImage); }

    // The download queue's state of this issue, written by the queue.
    QueueState queueState() const { return m_queueState; }
    void setQueueState(QueueState state);

    // Sets every field named in the record through its setter (with change
    // notices); other names are ignored. Nothing is derived.
    void updateFromObj(const QVariantMap& record);

    // name, issue_tag, description and keywords joined, lower case.
    QString searchText() const;
    // True when the guid may name files (IssueFileNames::isSafeGuid). Only
    // such issues are downloaded, scanned for or deleted from storage.
    bool hasSafeGuid() const;
    // "<storage directory>/<guid>" and "<storage directory>/<guid>.xml"; "" for an unsafe guid.
    QString pathToFolder() const;
    QString downloadManifest() const;
    // True while the download queue holds a downloader for this issue
    // (queueState() Waiting or Running).
    bool isDownloading() const;
    // url up to and including its last "/".
    QString baseURL() const;
    // The five remote cover URLs, one per DPI class 120/160, 240, 320, 480, 640.
    QStringList multiDPIBitmapBookshelf() const;
    QStringList multiDPIBitmapShowcase() const;
    // The cover for bookshelf tiles and lists, and the showcase picture.
    QString bookshelfURL() const;
    QString showcaseURL() const;

    // Asks for the removal of the on-demand media and for the end of any
    // download (onDemandContentDeletionRequested, stopDownloadRequested),
    // removes the marker file and the folder, then resets the local state,
    // emits filesDeleted() (the catalogue drops the issue from the owned
    // issues) and dispatches PubEvent::PUB_DELETED on itself. An issue without
    // files (or with an unsafe guid) is reset and announced before the call
    // returns.
    void deleteFromDevice();
    // Announced when deleteFromDevice() could not remove the issue's files;
    // the issue then keeps its state, and no "pubDeleted" follows.
    Signal<> deleteFailed;
    // Asks for the removal of the issue's on-demand media only (the download
    // side does it); the other files stay.
    void deleteOnDemandContentOnly();

    // Newest first: 0 for equal instants, -1 when a is later than b, else 1.
    static int dateSorter(const PublicationModel& a, const PublicationModel& b);
    // Makes an issue from an issue folder without catalogue entry; the result
    // comes as PubEvent CREATE_PUBLICATION_SUCCESS or CREATE_PUBLICATION_ERROR
    // on dispatcher().
    static void createFromFolder(const QString& folder);
    // The same, also handing the result (nullptr on failure) to done, before the notice.
    static void createFromFolder(const QString& folder, std::function<void(const PublicationModelPtr&)> done);
    // True exactly when the entity is an issue.
    static bool pubFilter(const IEntityPtr& entity);
    // The class-wide notice channel (createFromFolder's results).
    static QObject* dispatcher();

    // The publist date form, UTC: "yyyy-MM-dd HH:mm:ss"; and its reading
    // (invalid QDateTime when the text has another form).
    static QString dateToString(const QDateTime& dt);
    static QDateTime dateFromString(const QString& text);
    // Five random digits 1..10 written one after another, read as one integer.
    static int randomId();

    // StorableRecord
    QVariantMap toStored() const override;
    void fromStored(const QVariantMap& fields) override;
    void writeStored(StoreWriter& writer) const override;

signals:
    // A real change of one local-state field (after its PropertyChangeEvent).
    void localStateChanged(LocalStateField field);
    void queueStateChanged();
    // The issue's download is to leave the queue and stop.
    void stopDownloadRequested();
    // The issue's on-demand media are to be removed.
    void onDemandContentDeletionRequested();
    // deleteFromDevice() removed the issue's files and reset its state.
    void filesDeleted();

private:
    void finishDelete();
    bool assignFromEntry(const PublistEntry& entry, bool announce);
    // assign(), or with announce false the same without the notice.
    template <typename T>
    bool put(Bindable<T>& field, const T& value, bool announce);
    void changed(bool real, LocalStateField field) {
        if (real) emit localStateChanged(field);
    }
    // Stores a real change of a field, forgets the record's stored form and
    // only then announces the change (a listener may write the store).
    template <typename T>
    bool assign(Bindable<T>& field, const std::type_identity_t<T>& value) {
        if (!field.store(value)) return false;
        forgetStoredForm();
        field.announce();
        return true;
    }

    Bindable<int> m_id{this, QStringLiteral("id")};
    Bindable<QString> m_name{this, QStringLiteral("name")};
    Bindable<QString> m_description{this, QStringLiteral("description")};
    Bindable<QString> m_guid{this, QStringLiteral("guid")};
    Bindable<QString> m_issue_tag{this, QStringLiteral("issue_tag"), {}, QStringLiteral("")};
    Bindable<QString> m_url{this, QStringLiteral("url"), {}, QStringLiteral("")};
    Bindable<QString> m_keywords{this, QStringLiteral("keywords"), {}, QStringLiteral("")};
    Bindable<QString> m_periodical_id{this, QStringLiteral("periodical_id"), {}, QStringLiteral("")};
    Bindable<QString> m_issue_id{this, QStringLiteral("issue_id")};
    Bindable<QString> m_edition_id{this, QStringLiteral("edition_id")};
    Bindable<bool> m_is_showcase{this, QStringLiteral("is_showcase")};
    Bindable<QString> m_date{this, QStringLiteral("date")};
    Bindable<QDateTime> m_dateObject{this, QStringLiteral("dateObject")};

    Bindable<bool> m_favorite{this, QStringLiteral("favorite")};
    Bindable<QString> m_last_page_viewed{this, QStringLiteral("last_page_viewed"), {}, QStringLiteral("")};
    Bindable<qint64> m_download_finish_time{this, QStringLiteral("download_finish_time")};
    Bindable<qint64> m_download_start_time{this, QStringLiteral("download_start_time")};
    Bindable<int> m_percent_downloaded{this, QStringLiteral("percent_downloaded")};
    Bindable<bool> m_is_ready_to_view{this, QStringLiteral("is_ready_to_view")};
    Bindable<QString> m_status{this, QStringLiteral("status"), {}, QStringLiteral("")};
    Bindable<bool> m_newEditionAvailable{this, QStringLiteral("newEditionAvailable")};
    Bindable<bool> m_useLowResImage{this, QStringLiteral("useLowResImage")};

    // Not a stored field: the queue sets it again after a restart.
    QueueState m_queueState = QueueState::None;
};
