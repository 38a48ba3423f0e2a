#pragma once
// Opens the device's e-mail composer with a file attached. The attached file
// is deleted at the application's next activation, when the user is back.
#include <QObject>
#include <QStringList>

class AnnExport : public QObject {
    Q_OBJECT
public:
    // The first instance opens the shared "Export" context.
    explicit AnnExport(QObject* parent = nullptr);

    void showEmailClient(const QString& fileAddress, const QString& subject, const QString& body);

    static void resetForTests();
};
