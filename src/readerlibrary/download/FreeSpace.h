#pragma once
// Free bytes on the volume of a path, as the download pipeline sees it. Tests
// replace the probe to provoke the out-of-space paths.
#include <QString>
#include <functional>

class FreeSpace {
public:
    // -1 when unknown.
    static qint64 bytesAvailable(const QString& path);
    // Replaces the probe (an empty function restores the real one). Set it
    // before downloads start; the unzipper calls it from a pool thread.
    static void setProbe(std::function<qint64(const QString&)> probe);
};
