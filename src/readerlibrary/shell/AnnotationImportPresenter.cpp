/*
 * Holds back files opened with the reader until both the app properties and the catalogue are in,
 * then passes them to the importer or tells the user that sharing is off. Two signals can complete
 * the wait, and both end in handOverWaiting, so their order does not matter. The importer is
 * shared through AP's annImport: once that is set, onInvoke steps aside. The importer reports back
 * by signals, which become alerts.
 */
#include "readerlibrary/shell/AnnotationImportPresenter.h"
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString kTag = QStringLiteral("AnnotationImport");

// The localized text; the English one where the strings are not installed.
QString text(const char* key, const char* english) {
    const QString s = RM::s(QString::fromLatin1(key));
    return s.isEmpty() ? QString::fromUtf8(english) : s;
}
QString title() { return text("annotation.import", "Import annotations"); }
}  // namespace

AnnotationImportPresenter::AnnotationImportPresenter(AP* ap, Pubstore* store, QObject* parent)
    : QObject(parent), m_ap(ap), m_store(store) {
    m_invokeListener = Runtime::invoke().add(
        [this](const QStringList& arguments, const QString&) { onInvoke(arguments); });
    if (m_store) {
        // The catalogue may have been loaded before this object was made, in which case no update
        // needs to be waited for.
        m_catalogueSeen = m_store->pubsReady();
        m_store->pubstoreUpdated.add(
            [this] {
                m_catalogueSeen = true;
                handOverWaiting();
            },
            this);
    }
    m_ap->appPropertiesUpdated.add([this] { handOverWaiting(); }, this);
}

AnnotationImportPresenter::~AnnotationImportPresenter() {
    if (m_invokeListener) Runtime::invoke().remove(m_invokeListener);
    // The importer goes with its presenter.
    if (m_ap->annImport && m_ap->annImport->parent() == this) m_ap->annImport = nullptr;
}

// Can be called repeatedly: an existing importer is kept. Too early a call only leaves a note in
// m_importerWanted, which handOverWaiting acts on when the catalogue arrives.
void AnnotationImportPresenter::makeImporter() {
    if (m_ap->annImport) return;
    if (!m_catalogueSeen) {
        m_importerWanted = true;
        return;
    }
    createImporter();
}

void AnnotationImportPresenter::createImporter() {
    m_importerWanted = false;
    auto* importer = new AnnImport([this](const QString& guid) { return isKnownIssue(guid); }, this);
    importer->so = m_ap->rzstore ? m_ap->rzstore : LocalStore::named(QStringLiteral("rzstore"));
    m_ap->annImport = importer;
    connect(importer, &AnnImport::imported, this, &AnnotationImportPresenter::showImported);
    connect(importer, &AnnImport::importFailed, this, &AnnotationImportPresenter::showFailure);
    // Announced last, so that listeners receive an importer that already has its store and its
    // connections and is set in AP.
    m_ap->annotationImporterMade.dispatch(importer);
}

// Looks in the catalogue first, then among the owned publications, then for a marker file on the
// device. The catalogue map can hold entities that are not publications, hence the cast. If the
// store is gone, only the marker file counts.
bool AnnotationImportPresenter::isKnownIssue(const QString& guid) const {
    if (m_store) {
        for (const IEntityPtr& entity : m_store->entityMap())
            if (auto pub = std::dynamic_pointer_cast<PublicationModel>(entity); pub && pub->guid() == guid) return true;
        for (const PublicationModelPtr& pub : m_store->ownedPubs())
            if (pub && pub->guid() == guid) return true;
    }
    // An issue on the device that the catalogue no longer lists.
    const QString marker = IssueFileNames::markerFile(Runtime::storageDirectory(), guid);
    return !marker.isEmpty() && QFileInfo(marker).isFile();
}

bool AnnotationImportPresenter::isDocumentAddress(const QString& argument) {
    if (argument.isEmpty()) return false;
    // Tested before the scheme, since a Windows path such as C:/a.x would be read as a URL with
    // the scheme "c". A relative name such as notes.x has no scheme and is refused.
    if (QDir::isAbsolutePath(argument)) return true;
    const QString scheme = QUrl(argument).scheme();
    return scheme == QLatin1String("file") || scheme == QLatin1String("content");
}

// Once the importer exists it handles every invocation itself; before that
// an opening waits, and without sharing the user is told.
void AnnotationImportPresenter::onInvoke(const QStringList& arguments) {
    // Past this line there is no importer. If everything is ready as well, none was made because
    // sharing is off, which is why the last step tells the user so.
    if (m_ap->annImport || arguments.isEmpty() || !isDocumentAddress(arguments.first())) return;
    if (!ready()) {
        Log::info(kTag, QStringLiteral("a file was opened; it is read once the configuration and catalogue are in"));
        m_waiting.append(arguments);
        return;
    }
    showSharingOff();
}

bool AnnotationImportPresenter::ready() const { return m_ap->appPropertiesSet && m_catalogueSeen; }

// Runs on every catalogue or property update. The importer is made first, so that waiting files
// find it. If the catalogue comes before the properties, ready() is still false and the queue is
// kept for the next call.
void AnnotationImportPresenter::handOverWaiting() {
    if (m_catalogueSeen && m_importerWanted && !m_ap->annImport) createImporter();
    if (!ready() || m_waiting.isEmpty()) return;
    // The queue is emptied before the loop, so a call back into this method while a file is
    // handled or an alert is shown cannot deliver the same file twice.
    const QList<QStringList> waiting = std::exchange(m_waiting, {});
    for (const QStringList& arguments : waiting) {
        if (m_ap->annImport) {
            m_ap->annImport->handleInvocation(arguments);
        } else {
            showSharingOff();
        }
    }
}

void AnnotationImportPresenter::showSharingOff() {
    Log::warn(kTag, QStringLiteral("annotation sharing is off; the opened file is not imported"));
    C::showAlert(text("annotation.importSharingOff",
                      "Annotation sharing is switched off for this reader; nothing was imported."),
                 title());
}

// The open viewer redraws its pages itself: it listens to the importer.
void AnnotationImportPresenter::showImported() {
    C::showAlert(text("annotation.importComplete", "The annotations have been imported."), title());
}

void AnnotationImportPresenter::showFailure(AnnImport::Failure why) {
    QString message;
    // There is no default case, so compilers can warn when Failure gains a value; until it is
    // given a case here, its alert would have an empty message.
    switch (why) {
        case AnnImport::Failure::NotAnnotationFile:
            message = text("annotation.importNotAnnotationFile",
                           "The file is not an annotation file; nothing was imported.");
            break;
        case AnnImport::Failure::NoIssue:
            message = text("annotation.importNoIssue", "The file names no issue; nothing was imported.");
            break;
        case AnnImport::Failure::UnknownIssue:
            message = text("annotation.importUnknownIssue",
                           "The annotations belong to an issue this reader does not know; nothing was imported.");
            break;
        case AnnImport::Failure::Unreadable:
            message = text("annotation.importUnreadable", "The file could not be read; nothing was imported.");
            break;
        case AnnImport::Failure::NotSupported:
            message = text("annotation.importNotSupported", "Annotation files cannot be opened on this device.");
            break;
    }
    C::showAlert(message, title());
}
