#pragma once
// The annotation settings callout: a switch that shows or hides the
// annotations on the pages, and the export row. Export writes all
// annotations of the open issue into "<name>+<guid>.<extension>" (a zip with
// one "json_data.txt"). Where the device has an e-mail composer the file is
// attached to a new mail; on a desktop the file is written into the user's
// folder, kept there, and its path is shown.
#include <QPointer>
#include <memory>
#include "platform/ui/Callout.h"

class PublicationModel;
class QLabel;
class ToggleSwitch;

class AnnotationSettingsCallout : public Callout {
    Q_OBJECT
public:
    explicit AnnotationSettingsCallout(QWidget* parent = nullptr);

    std::shared_ptr<PublicationModel> pub;
    // Where a desktop writes the file: the user's folder unless set.
    QString exportFolder;

    QLabel* showAnnotationLabel = nullptr;
    ToggleSwitch* showAnnotationToggleSwitch = nullptr;
    QWidget* exportGroup = nullptr;
    QLabel* exportIcon = nullptr;
    QLabel* exportLabel = nullptr;

    // Writes the file for `pub`; its file URL, or "" when nothing was written
    // (the reader was told why).
    QString exportAnnotations();

signals:
    void exported(const QString& path);

protected:
    void opened() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
