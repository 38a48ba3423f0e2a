// Runs one issue download in a process of its own and prints its progress,
// so that a test can kill the process in the middle of the download.
//   download_runner <publisher base URL> <storage dir> <catalogue dir> <issue index>
#include <QGuiApplication>
#include <cstdio>
#include "DownloadFixture.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "readerlibrary/download/DownloadManager.h"
#include "readerlibrary/models/DownloadStatus.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) return 2;
    const QUrl base(args.at(1));
    DownloadFixture::pointReaderAt(base, args.at(2));
    auto pub = DownloadFixture::issueModel(base, DownloadFixture::catalogueIssue(args.at(3), args.at(4).toInt()));
    listen(pub.get(), PropertyChangeEvent::Type, [pub](Event& e) {
        auto& change = static_cast<PropertyChangeEvent&>(e);
        if (change.property() == QLatin1String("percent_downloaded") || change.property() == QLatin1String("status")) {
            std::printf("%s %s\n", qPrintable(change.property()), qPrintable(change.newValue().toString()));
            std::fflush(stdout);
        }
        if (change.property() == QLatin1String("status") && pub->status() == DownloadStatus::COMPLETED)
            QCoreApplication::quit();
    });
    DownloadManager::i()->downloadPub(pub);
    return app.exec();
}
