#pragma once
// What the reader does when an annotation file is opened with it, at start
// or while it runs (a later start hands its file over): the opening waits
// until the server's app properties and the first catalogue are in, so that
// the importer exists when sharing is on and the file's issue can be looked
// up; then the importer reads it. The outcome is told to the user: imported,
// or why not (sharing off, not an annotation file, an unknown issue, an
// unreadable file).
//
//   AnnotationImportPresenter presenter(ap, pubstore);
//   AppPropertiesLoader::hooks().createAnnotationImporter = [&](AP*) { presenter.makeImporter(); };
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include "readerlibrary/annExport/AnnImport.h"

class AP;
class Pubstore;

class AnnotationImportPresenter : public QObject {
    Q_OBJECT
public:
    AnnotationImportPresenter(AP* ap, Pubstore* store, QObject* parent = nullptr);
    ~AnnotationImportPresenter() override;

    // Makes the one importer of the run (sharing is on), writing into
    // "rzstore", and hands it the openings that were waiting. Before the first
    // catalogue is in the importer is made only then: an importer listens to
    // openings itself, and one made earlier would judge a file handed over by
    // a later start against a catalogue not yet loaded.
    void makeImporter();

    // An issue of the catalogue, or one on the device.
    bool isKnownIssue(const QString& guid) const;

    // Whether an invocation argument names a document: an absolute path or
    // a file or content address.
    static bool isDocumentAddress(const QString& argument);

private:
    void onInvoke(const QStringList& arguments);
    bool ready() const;
    void handOverWaiting();
    void createImporter();
    void showImported();
    void showSharingOff();
    void showFailure(AnnImport::Failure why);

    AP* m_ap;
    QPointer<Pubstore> m_store;
    QList<QStringList> m_waiting;
    bool m_catalogueSeen = false;
    bool m_importerWanted = false;
    int m_invokeListener = 0;
};
