/*
 * Builds a callout with a switch for AP's showAnnotation setting and an export row that an event
 * filter turns into a button. A release inside the row closes the callout and runs
 * exportAnnotations(), which has AnnotationFile write the issue's annotations and then acts on the
 * result: an alert when nothing was written, the saved path on a desktop, the mail composer
 * elsewhere. Closing does not delete the callout, so opened() brings the switch up to date.
 */
#include "readerlibrary/pubViewing/annotation/tools/AnnotationSettingsCallout.h"
#include <QDate>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/ui/ToggleSwitch.h"
#include "readerlibrary/skins/FolarioToggleSwitchSkin.h"
#include "readerlibrary/annExport/AnnExport.h"
#include "readerlibrary/annExport/AnnotationFile.h"
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString kTag = QStringLiteral("AnnotationExport");
// An empty answer from RM counts as a missing text, and the caller's fallback is shown instead.
QString localized(const char* key, const QString& fallback) {
    const QString s = RM::s(QString::fromLatin1(key));
    return s.isEmpty() ? fallback : s;
}
}  // namespace

AnnotationSettingsCallout::AnnotationSettingsCallout(QWidget* parent) : Callout(parent) {
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    // The object has to outlive a close: the export row's handler calls close() and then goes on
    // to use this object for the export.
    setDeleteOnClose(false);
    exportFolder = QDir::homePath();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    const QString textStyle = QStringLiteral("color: %1; font-size: 16px;");
    const QString textColor = QColor::fromRgb(0xFFFFFF).name();

    auto* showRow = new QHBoxLayout;
    showAnnotationLabel = new QLabel(localized("annotation.show", tr("Show annotations")), content);
    showAnnotationLabel->setStyleSheet(textStyle.arg(textColor));
    showAnnotationToggleSwitch = new ToggleSwitch(content);
    showAnnotationToggleSwitch->setSkin(std::make_unique<FolarioToggleSwitchSkin>());
    showAnnotationToggleSwitch->setCheckable(true);
    // Set before the signal is connected, so the starting value is not written back to AP.
    showAnnotationToggleSwitch->setChecked(AP::i()->showAnnotation.get());
    showRow->addWidget(showAnnotationLabel);
    showRow->addStretch();
    showRow->addWidget(showAnnotationToggleSwitch);
    column->addLayout(showRow);
    connect(showAnnotationToggleSwitch, &ToggleSwitch::toggled, this,
            [](bool on) { AP::i()->showAnnotation.set(on); });

    exportGroup = new QWidget(content);
    exportGroup->setCursor(Qt::PointingHandCursor);
    auto* exportRow = new QHBoxLayout(exportGroup);
    exportRow->setContentsMargins(0, 0, 0, 0);
    exportIcon = new QLabel(QString(QChar(0xF0E0)), exportGroup);  // an envelope
    exportIcon->setFont(IconFont::font(22));
    exportIcon->setStyleSheet(QStringLiteral("color: #35C4EF;"));
    exportLabel = new QLabel(localized("annotation.export", tr("Export annotations")), exportGroup);
    exportLabel->setStyleSheet(textStyle.arg(textColor));
    exportRow->addWidget(exportIcon);
    exportRow->addSpacing(10);
    exportRow->addWidget(exportLabel);
    exportRow->addStretch();
    // A plain QWidget has no click signal, so the presses and releases are read in eventFilter().
    // Those on the icon or the text arrive as well, because a QLabel with plain text passes mouse
    // events on to its parent.
    exportGroup->installEventFilter(this);
    column->addWidget(exportGroup);
    content->setMinimumWidth(280);
    setContent(content);
}

void AnnotationSettingsCallout::opened() {
    // The setting may have been changed elsewhere while the callout was closed.
    showAnnotationToggleSwitch->setChecked(AP::i()->showAnnotation.get());
    adjustSize();
    updatePosition();
}

bool AnnotationSettingsCallout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != exportGroup) return Callout::eventFilter(watched, event);
    // The row is drawn at half alpha while it is pressed.
    if (event->type() == QEvent::MouseButtonPress) {
        // The widget takes ownership of the effect and deletes the one it had before, so repeated
        // presses pile nothing up, and setting null on release removes and deletes it.
        auto* effect = new QGraphicsOpacityEffect(exportGroup);
        effect->setOpacity(0.5);
        exportGroup->setGraphicsEffect(effect);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        exportGroup->setGraphicsEffect(nullptr);
        const auto* e = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the pressed widget even when the pointer has left it, so moving
        // off the row before letting go cancels the export.
        if (exportGroup->rect().contains(e->position().toPoint())) {
            // The export ends in a message or the mail composer: the callout
            // goes first, so that it does not stay open beneath them.
            close();
            exportAnnotations();
        }
        return true;
    }
    return Callout::eventFilter(watched, event);
}

QString AnnotationSettingsCallout::exportAnnotations() {
    const QString errorTitle =
        localized("annotation.exportError", tr("The annotations could not be exported."));
    const QString nothing =
        localized("annotation.nothingToExport", tr("There are no annotations to export."));
    // Without a publication the export ends here quietly, with no alert and no file.
    if (!pub) return {};
    AP* ap = AP::i();
    // AP's own store is preferred, and the store is looked up by name only while AP holds none.
    LocalStore* so = ap->rzstore ? ap->rzstore : LocalStore::named(QStringLiteral("rzstore"));
    // The folder is a public field and may have been cleared, so an empty one means the home
    // folder again.
    const QString folder = exportFolder.isEmpty() ? QDir::homePath() : exportFolder;
    const auto result = AnnotationFile::exportIssue(so, pub->name(), pub->guid(),
                                                    ap->annotationSharingExtension.get(), folder);
    // Both failures return from inside the switch, so the code after it can count on result.path
    // naming a written file.
    switch (result.status) {
        case AnnotationFile::ExportResult::Status::NothingToExport:
            C::showAlert(nothing, errorTitle);
            return {};
        case AnnotationFile::ExportResult::Status::WriteFailed:
            // The cause goes to the log, while the alert tells the reader which path failed.
            Log::warn(kTag, result.error);
            C::showAlert(localized("annotation.exportNotWritten", tr("The file %@ could not be written."))
                         .replace(QStringLiteral("%@"), QDir::toNativeSeparators(result.path)),
                         errorTitle);
            return {};
        case AnnotationFile::ExportResult::Status::Written:
            break;
    }
    const QString url = QUrl::fromLocalFile(result.path).toString();
    // Sent for written files only, and before the alert or the composer, so directly connected
    // listeners run first.
    emit exported(result.path);
    if (C::isDesktop()) {
        // No composer takes attachments here: the file stays where it was
        // written, and the reader is told where that is.
        C::showAlert(localized("annotation.exported", tr("The annotations were saved to %@"))
                         .replace(QStringLiteral("%@"), QDir::toNativeSeparators(result.path)),
                     localized("annotation.exportedTitle", tr("Annotations exported")));
        return url;
    }
    QString subject = localized("publication.annotation.emailSubject", tr("Annotations of {0} ({1})"));
    subject.replace(QStringLiteral("{0}"), pub->name());
    // The C locale gives English day and month names, whatever language the rest of the subject is
    // in.
    subject.replace(QStringLiteral("{1}"),
                    QLocale::c().toString(QDate::currentDate(), QStringLiteral("ddd MMM d yyyy")));
    const QString body = localized("publication.annotation.emailBody", tr("My annotations are attached."));
    AnnExport().showEmailClient(url, subject, body);
    return url;
}
