#pragma once
// The account file "Account.xml": what makes this build one publisher's
// reader. AP::accountConfig() prepares the device-dependent values, then
// reads the file asynchronously and applies it (AccountConfig::apply), which
// ends by requesting the server's app properties (AP::getAppProperties()).
//
// Every setting is a child element of the root (any name), looked up by name;
// its text is the value. Flags are true only for the exact text "true".
//
// The file is "Account.xml" in AP::assetsDir, or the file named by the
// environment variable KELBRIN_ACCOUNT_FILE (demo runs and tests).
#include "platform/core/Signal.h"
#include <QString>
#include <optional>

class AP;

class AccountConfig {
public:
    AccountConfig() = delete;

    // The id of this build's own application; its short name is "KelbrinSoravel".
    static inline const QString OWN_APP_ID = QStringLiteral("com.kelbrin.soravel");
    static inline const QString OWN_APP_NAME = QStringLiteral("KelbrinSoravel");
    static inline const QString ACCOUNT_FILE_ENV = QStringLiteral("KELBRIN_ACCOUNT_FILE");
    // Account files are small; anything larger is refused unread.
    static constexpr qint64 MAX_FILE_SIZE = 1024 * 1024;

    // The account file this process reads.
    static QString accountFilePath(const AP* ap);

    // Applies an account file's text to ap (the application steps, in their
    // order). Returns false, applying nothing, when the text is not
    // well-formed XML; the error is logged under "[AP]".
    static bool apply(AP* ap, const QString& xmlText);
    // Dispatched when an account file has been applied, as its last step.
    static Signal<AP*>& applied();

    // Whether the platform's share-sheet service exists here (set by the
    // media layer; none by default).
    static void setShareSheetSupported(bool supported);

    // The Android system properties file read for the device properties
    // (a setting, so tests can give their own).
    static QString androidBuildPropPath();
    static void setAndroidBuildPropPath(const QString& path);
};

// The store "lastLogin": the user name and, in protected form only, the
// password of the last login (see SecretStore).
class LastLoginStore {
public:
    LastLoginStore() = delete;
    static inline const QString STORE = QStringLiteral("lastLogin");
    static inline const QString KEY_USERNAME = QStringLiteral("username");
    static inline const QString KEY_PASSWORD = QStringLiteral("password");

    static bool hasUsername();
    static bool hasPassword();
    static QString username();
    // The password in clear, only to build a request; empty optional when
    // none is stored or it cannot be recovered (another key, altered).
    static std::optional<QString> password();
    // Writes both and flushes. The password is stored protected; when it
    // cannot be protected it is not stored at all.
    static void store(const QString& username, const QString& password);
    static void setUsername(const QString& username);
    static void setPassword(const QString& password);
};
