// Helper program of the platform core tests:
//   core_test_helper echo               runs EchoBody as a worker helper
//   core_test_helper store-writer DIR   flushes a growing store under DIR until killed
#include "EchoBody.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Runtime.h"
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "echo") return runWorkerHelper(std::make_unique<EchoBody>());
    if (args.value(1) == "store-writer" && args.size() > 2) {
        Runtime::setStorageDirectory(args.at(2));
        LocalStore* so = LocalStore::named("rzstore");
        for (int round = 1;; ++round) {
            QVariantList items;
            for (int i = 0; i < 2000; ++i) items.append(QString("round %1 item %2").arg(round).arg(i));
            so->setValue("round", round);
            so->setValue("items", items);
            so->flush();
            if (round == 1) {
                std::printf("first flush\n");
                std::fflush(stdout);
            }
        }
    }
    return 2;
}
