#pragma once
// The on-demand assets of an issue: every Asset element, at any depth of the
// ".xml" files directly in the issue folder, whose child "onDemand" is exactly
// "true"; its child "value" is the asset's path relative to the issue folder.
// OnDemandAssetWalker lists the files, collects the paths and hands them one
// at a time to handle(); paths that would leave the issue folder are skipped.
// OnDemandImporter and OnDemandDeleter are its two uses.
#include <QObject>
#include <QStringList>
#include <memory>

class PublicationModel;

class OnDemandAssetWalker : public QObject {
    Q_OBJECT
public:
    OnDemandAssetWalker(std::shared_ptr<PublicationModel> pub, QString tag, bool lastFileFirst, QObject* parent);
    void start();

    // The on-demand asset paths of one XML text, in document order.
    static QStringList assetPaths(const QByteArray& xml, bool* ok = nullptr);
    // Upper bound of an XML file read for its assets.
    static constexpr qint64 MAX_XML_BYTES = 16 * 1024 * 1024;

signals:
    // After the delegate heard of the end.
    void finished();

protected:
    // Handles one asset (absolute destination inside the issue folder, and the
    // path as listed); calls next() when done, whatever the outcome.
    virtual void handle(const QString& destination, const QString& path) = 0;
    virtual void completed() = 0;
    void next();
    void finish();

    std::shared_ptr<PublicationModel> m_pub;
    QString m_tag;
    QString m_folder;

private:
    void readFiles(QStringList files);

    bool m_lastFileFirst;
    QStringList m_assets;
};

class OnDemandImporterDelegate {
public:
    virtual ~OnDemandImporterDelegate() = default;
    virtual void onOnDemandImportComplete() = 0;
};

class OnDemandDeleterDelegate {
public:
    virtual ~OnDemandDeleterDelegate() = default;
    virtual void onOnDemandDeleterCompleted() = 0;
};
