/*
 * Runs one input through the zip code twice: from memory, entry by entry, with the results
 * ignored, and then from a file unpacked into a temporary folder. The second pass is judged by
 * what is on disk afterwards, whether or not the unpacking succeeded, and an abort is the finding.
 */
#include "ZipFuzzEntry.h"
#include "platform/core/Zip.h"
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

int zipFuzzOne(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ZipReader reader;
    if (reader.openBytes(bytes)) {
        for (const ZipEntry& e : reader.entries()) {
            QByteArray content;
            reader.readEntry(e.index, &content, 1 << 20);
            isSafeZipEntryName(e.name);
        }
    }
    if (size > (1 << 16)) return 0;  // unpacking goes through files: keep it to small inputs

    QTemporaryDir tmp;
    if (!tmp.isValid()) return 0;
    {
        // The inner block closes the file, which flushes it, before the archive is opened by path.
        QFile f(tmp.filePath("in.zip"));
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(bytes);
    }
    UnzipOptions options;
    options.freeSpaceOverride = 8 << 20;
    unzipToFolder(tmp.filePath("in.zip"), tmp.filePath("out"), options);
    // Nothing but the archive and the target folder may exist afterwards.
    QDirIterator it(tmp.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name != QLatin1String("in.zip") && name != QLatin1String("out")) std::abort();
    }
    // QDir::System makes broken links show up too; the iterator lists links without following
    // them.
    QDirIterator links(tmp.filePath("out"), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (links.hasNext())
        if (QFileInfo(links.next()).isSymLink()) std::abort();
    return 0;
}
