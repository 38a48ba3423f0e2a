#pragma once
// The device's native bridge: named contexts that take calls by function name
// with text arguments and answer with status events (a code and a level).
//
// On Android the contexts come from the platform extension. On this desktop
// only the contexts that can do here what they do there exist: "Import"
// (reads a document the user opened with the application) and "Unzip"
// (unpacks a zip into a folder). Every other context reports that it is not
// supported. Tests install a factory of their own.
#include "platform/core/Signal.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class NativeBridgeContext : public std::enable_shared_from_this<NativeBridgeContext> {
public:
    explicit NativeBridgeContext(QString name) : m_name(std::move(name)) {}
    virtual ~NativeBridgeContext() = default;
    const QString& name() const { return m_name; }

    // Calls a function of the context; answers, if any, come through status.
    virtual void call(const QString& function, const QStringList& args) = 0;

    // A status event: code and level. Delivered on the UI thread.
    Signal<const QString&, const QString&> status;

private:
    QString m_name;
};

class NativeBridge {
public:
    static inline const QString EXTENSION_ID = QStringLiteral("com.brennix.folario.bxextension");

    using Factory = std::function<std::shared_ptr<NativeBridgeContext>(const QString& name, QString* error)>;

    // Opens a context. Returns nullptr, with the reason in error, when the
    // platform has no such context.
    static std::shared_ptr<NativeBridgeContext> createContext(const QString& name, QString* error = nullptr);

    // Replaces the platform's contexts (tests); an empty factory restores them.
    static void setFactory(Factory factory);

    // The largest document the desktop "Import" context reads.
    static constexpr qint64 MAX_IMPORT_BYTES = 32 * 1024 * 1024;
};

// The desktop "Import" context: "getData"(address) reads the document at a
// local path or file URL. Only regular files of bounded size are read. A zip
// archive answers with the text of its entry "json_data.txt"; any other file
// with its text. The answer is one status event: code "complete" with the
// text as level, or code "error" with the level NOT_A_DOCUMENT (a folder, a
// link, a device, an archive without that entry) or UNREADABLE (missing, too
// large, not readable). The document is read on a worker thread; answers come
// on the UI thread in the order of the calls.
class DesktopImportContext : public NativeBridgeContext {
public:
    static inline const QString NOT_A_DOCUMENT = QStringLiteral("notADocument");
    static inline const QString UNREADABLE = QStringLiteral("unreadable");

    DesktopImportContext() : NativeBridgeContext(QStringLiteral("Import")) {}
    void call(const QString& function, const QStringList& args) override;
    // Reads the document; returns false with a reason on failure, and in
    // `kind` the failure's level.
    static bool readDocument(const QString& address, QString* text, QString* error, QString* kind = nullptr);
};

// The desktop "Unzip" context: "unzip"(zip path, folder) unpacks safely and
// answers with code "complete" or "error" and a level describing the result.
class DesktopUnzipContext : public NativeBridgeContext {
public:
    DesktopUnzipContext() : NativeBridgeContext(QStringLiteral("Unzip")) {}
    void call(const QString& function, const QStringList& args) override;
};
