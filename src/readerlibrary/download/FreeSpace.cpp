/*
 * Sends each free-space query to a replacement probe if one is set, otherwise to FileOps; a
 * function-local static holds the probe.
 */
#include "readerlibrary/download/FreeSpace.h"
#include "platform/core/FileOps.h"

namespace {
std::function<qint64(const QString&)>& probe() {
    static std::function<qint64(const QString&)> p;
    return p;
}
}  // namespace

qint64 FreeSpace::bytesAvailable(const QString& path) {
    return probe() ? probe()(path) : FileOps::freeSpaceNow(path);
}

void FreeSpace::setProbe(std::function<qint64(const QString&)> p) { probe() = std::move(p); }
