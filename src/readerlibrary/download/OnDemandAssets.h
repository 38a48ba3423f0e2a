#pragma once
// The on-demand assets of an issue: every Asset element, at any depth of the
// ".xml" files directly in the issue folder, whose child "onDemand" is exactly
// "true"; its child "value" is the asset's path relative to the issue folder.
// OnDemandAssetWalker lists the files, collects the paths and hands them one
// at a time to handle(); paths that would leave the issue folder are skipped.
// OnDemandImporter and OnDemandDeleter are its two uses.
//
// A walker is a job of the download steps' shape: start(), stop(), error()
// and errorText(), progress(), one finished(). Nothing fails as a whole: an
// unreadable file or an asset that cannot be handled is logged and skipped,
// so finished() always reports DownloadError::None; an issue folder that
// cannot be listed ends the walk at once.
#include <QObject>
#include <QStringList>
#include <memory>
#include "readerlibrary/download/DownloadError.h"

class PublicationModel;

class OnDemandAssetWalker : public QObject {
    Q_OBJECT
public:
    OnDemandAssetWalker(std::shared_ptr<PublicationModel> pub, QString tag, bool lastFileFirst, QObject* parent);

    // Starts the walk; finished() follows once.
    void start();
    // Ends the walk early: the asset being handled is the last, nothing more
    // is handled or reported.
    void stop();

    DownloadError error() const { return DownloadError::None; }
    QString errorText() const { return {}; }
    // The share of the listed assets handled, 0 to 1 (1 once finished).
    double progress() const;

    // The on-demand asset paths of one XML text, in document order.
    static QStringList assetPaths(const QByteArray& xml, bool* ok = nullptr);
    // Upper bound of an XML file read for its assets.
    static constexpr qint64 MAX_XML_BYTES = 16 * 1024 * 1024;

signals:
    // The one result: every asset was handled or skipped.
    void finished(DownloadError error, const QString& text);

protected:
    // Handles one asset (absolute destination inside the issue folder, and the
    // path as listed); calls next() when done, whatever the outcome.
    virtual void handle(const QString& destination, const QString& path) = 0;
    void next();
    void finish();

    std::shared_ptr<PublicationModel> m_pub;
    QString m_tag;
    QString m_folder;

private:
    void readFiles(QStringList files);

    bool m_lastFileFirst;
    bool m_stopped = false;
    bool m_done = false;
    QStringList m_assets;
    qsizetype m_listed = 0;
};
