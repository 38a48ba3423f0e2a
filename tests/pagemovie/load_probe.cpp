// Loads one page movie file and prints what came of it: "loaded WxH" or
// "failed: <text>". The tests run it under an address-space limit.

#include "pagemovie/SwfLoader.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s movie.swf\n", argv[0]);
        return 2;
    }
    const SwfLoadResult r = SwfLoader::loadFile(QString::fromLocal8Bit(argv[1]));
    if (!r.ok()) {
        std::printf("failed: %s\n", qPrintable(r.error));
        return 1;
    }
    const QSizeF size = r.movie->frameSize();
    std::printf("loaded %gx%g\n", size.width(), size.height());
    return 0;
}
