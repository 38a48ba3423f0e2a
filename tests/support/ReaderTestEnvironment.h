#pragma once
// Puts the reader's process-wide settings into the state a test (or a fuzz
// input) starts from: its own storage and application folders, the demo
// application's descriptor, English, the key-file secret store, recording
// alert and rating services, and the default palette.
#include "platform/core/HttpRequest.h"
#include "platform/device/RatingPrompt.h"
#include "platform/core/Runtime.h"
#include "platform/device/SecretStore.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"
#include <QString>
#include <QtGlobal>
#include <memory>

inline void resetReaderTestEnvironment(const QString& storageDir, const QString& appDir) {
    Runtime::resetForTests();
    HttpRequest::setCacheDirectory({});
    Runtime::setStorageDirectory(storageDir);
    Runtime::setApplicationDirectory(appDir);
    Runtime::setDescriptor({QStringLiteral("com.kelbrin.soravel"), QStringLiteral("Kelbrin"),
                            QStringLiteral("1.2.3"), QStringLiteral("kelbrin")});
    Runtime::setLanguages({QStringLiteral("en-US")});
    SecretStore::resetForTests();
    SecretStore::setBackend(SecretStore::Backend::KeyFile);
    C::resetForTests();
    C::setAlertPresenter(std::make_unique<RecordingAlertPresenter>());
    RatingPrompt::setInstance(std::make_unique<RecordingRatingPrompt>());
    Colors::resetForTests();
}

// Loads the reader's shipped localized strings (both languages) from the
// source tree that CTest names in READER_SOURCE_DIR; false when they cannot be read.
inline bool loadShippedStrings() {
    return RM::loadCompiledBundles(qEnvironmentVariable("READER_SOURCE_DIR") +
                                   QStringLiteral("/src/app/assets/LocalizedStrings"));
}
