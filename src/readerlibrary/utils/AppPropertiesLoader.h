#pragma once
// The server's application properties: AP::getAppProperties() fetches the
// JSON document from AP::appPropertiesScript, keeps the last good answer in
// the store "appProperties" (key "json", the JSON text), applies the stored
// copy over the account file's values and then runs the start-up work that
// needs the final configuration, ending with the catalogue load. Every
// activation repeats the whole sequence.
//
// The work that belongs to other parts runs through their own classes
// (ResourceDownloader, CustomWatermarkDownloader); a test may replace the
// downloads with a hook. The catalogue load and the push service are asked
// for by signal; the service owner connects them:
//
//   AppPropertiesLoader::catalogueLoadWanted().add([store] { store->loadPublist(); });
#include "platform/core/Signal.h"
#include <QJsonObject>
#include <QString>
#include <functional>

class AP;
class HttpRequest;
struct HttpResult;

class AppPropertiesLoader {
public:
    AppPropertiesLoader() = delete;

    static constexpr int IDLE_TIMEOUT_MS = 5000;
    static inline const QString STORE_KEY = QStringLiteral("json");
    // Larger answers are refused (the document is a few kilobytes).
    static constexpr qint64 MAX_ANSWER_BYTES = 4 * 1024 * 1024;

    enum class Resource { Homepage, Help };

    struct Hooks {
        // Starts the download of a resource; done(changed) must be called
        // exactly once per download, whatever the outcome. A throw is logged.
        std::function<void(Resource, std::function<void(bool changed)> done)> startResourceDownload;
        // Fetches the custom watermark; done gets the local file's URL.
        std::function<void(const QString& url, std::function<void(const QString& localUrl)> done)> fetchWatermark;
        // Makes the annotation importer (once per process) when sharing is on;
        // no importer is made while this is not installed.
        std::function<void(AP*)> createAnnotationImporter;
    };
    static Hooks& hooks();

    // The last step of the sequence: the catalogue is to be loaded with its
    // defaults.
    static Signal<>& catalogueLoadWanted();
    // The push service is to be started (Android with a sender id); the
    // listener sets ap->cm.
    static Signal<AP*>& pushServiceWanted();

    // Handles one answer (completion or failure) as the request does.
    static void handleAnswer(AP* ap, const HttpResult& result);
    // Applies a stored app-properties document (assignAppProps).
    static void apply(AP* ap, const QJsonObject& root);

    // Whether the text is an app-properties document worth keeping: a JSON
    // object with an object "app_properties".
    static bool isPropertiesDocument(const QByteArray& body, QJsonObject* root = nullptr, QString* error = nullptr);

    // The request in use (nullptr before the first effective call).
    static HttpRequest* request();
    // Drops the request and the once-per-process state (tests).
    static void resetForTests();
};
