#pragma once
// The asset kinds of an issue manifest. Readers compare the upper-cased
// `type` of an asset with these.
#include <QString>

class AssetType {
public:
    static inline const QString URL = QStringLiteral("URL");
    static inline const QString EMAIL = QStringLiteral("E-MAIL");
    static inline const QString MEDIA = QStringLiteral("MEDIA");
    static inline const QString GOTO = QStringLiteral("GOTO");
    static inline const QString SNIPPET = QStringLiteral("SNIPPET");
    static inline const QString SLIDESHOW = QStringLiteral("SLIDE-SHOW");
    static inline const QString AUDIO = QStringLiteral("AUDIO");
    static inline const QString HTML = QStringLiteral("HTML-BUNDLE");
    static inline const QString STREAMING = QStringLiteral("STREAMING");
    static inline const QString READER_FUNCTION = QStringLiteral("READER-FUNCTION");
};
