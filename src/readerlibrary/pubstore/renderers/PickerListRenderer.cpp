/*
 * Draws one entry of the container picker and keeps a disk copy of the pictures it shows. setData
 * shows either the image child or the label child, and the image is loaded from the disk copy when
 * there is one, else from its address. Once it has loaded, img_completeHandler writes the copy on
 * a later turn of the event loop. Reading and writing meet because both take the file name from
 * cachePathFor.
 */
#include "readerlibrary/pubstore/renderers/PickerListRenderer.h"

#include "platform/core/Log.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/pubstore/renderers/StoreItem.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

namespace {
QColor rgb(quint32 c) { return QColor::fromRgb(c & 0xFFFFFF); }
}  // namespace

PickerListRenderer::PickerListRenderer(QWidget* parent) : QWidget(parent) {
    g1 = g2 = Colors::BACKGROUND_COLOR;
    m_img = new ImageDisplay(this);
    m_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_img->setSmooth(true);
    m_lbl = new QLabel(this);
    m_lbl->setAlignment(Qt::AlignCenter);
    m_lbl->setWordWrap(true);
    m_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = m_lbl->font();
    f.setBold(true);
    m_lbl->setFont(f);
    QPalette pal = m_lbl->palette();
    pal.setColor(QPalette::WindowText, rgb(Colors::MAIN_TEXT_COLOR));
    m_lbl->setPalette(pal);
    m_img->hide();
    m_lbl->hide();
    connect(m_img, &ImageDisplay::loaded, this, &PickerListRenderer::img_completeHandler);
    setCursor(Qt::PointingHandCursor);
}

QString PickerListRenderer::cachePathFor(const QString& imageUrl) {
    // The name is what follows the last slash: "a/b/cover.png" gives "cover.png". An address
    // without a slash is taken whole, since -1 + 1 starts at 0.
    const QString name = imageUrl.mid(imageUrl.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = AP::i()->pickerCacheFolder;
    if (!IssueFileNames::isSafeGuid(name) || folder.isEmpty()) return {};
    return folder + QLatin1Char('/') + name;
}

void PickerListRenderer::setData(const QVariant& data) {
    // An invalid item leaves the previous entry on show, while a valid one without a container
    // hides both children.
    if (!data.isValid()) return;
    m_data = data;
    m_entity = StoreItem::containerOf(data);
    m_img->hide();
    m_lbl->hide();
    if (!m_entity) return;
    if (!m_entity->image().isEmpty()) {
        m_img->show();
        m_img->setSource(getSource());
    } else {
        m_lbl->show();
        m_lbl->setText(m_entity->name().toUpper());
    }
    update();
}

QString PickerListRenderer::getSource() const {
    const QString url = m_entity->image();
    const QString cached = cachePathFor(url);
    if (!cached.isEmpty() && QFileInfo(cached).isFile())
        return QStringLiteral("file://") + QDir::toNativeSeparators(QFileInfo(cached).absoluteFilePath());
    return url;
}

void PickerListRenderer::img_completeHandler(const QString& source) {
    const QString path = cachePathFor(source);
    if (path.isEmpty() || QFileInfo::exists(path)) return;
    const QImage picture = m_img->image();
    if (picture.isNull()) return;
    // The picture is captured by value because the image child may show another entry by then.
    // With this as context, the call is dropped if the renderer is destroyed first.
    QTimer::singleShot(0, this, [picture, path] {
        if (QFileInfo::exists(path)) return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Encoding goes to memory first, so a failed encoding never opens the file. QSaveFile puts
        // the file in place only at commit, so a failed open, write or commit leaves no partial
        // copy.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG")) return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            Log::info(QStringLiteral("PickerListRenderer"),
                      QStringLiteral("cache file not written: ") + file.errorString());
    });
}

void PickerListRenderer::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void PickerListRenderer::resizeEvent(QResizeEvent*) {
    const QRect inner = rect().adjusted(8, 8, -8, -8);
    m_img->setGeometry(inner);
    m_lbl->setGeometry(inner);
}

void PickerListRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, rgb(g1));
    g.setColorAt(1, rgb(g2));
    p.fillRect(rect(), g);
    // Painted 2 pixels in on each side, so the gradient stays visible only as a frame.
    p.fillRect(rect().adjusted(2, 2, -2, -2), rgb(Colors::MATERIAL_COLOR));
    if (m_selected) {
        p.fillRect(QRect(0, height() - 4, width(), 4), rgb(Colors::BRAND_COLOR));
        p.setPen(QPen(rgb(Colors::BRAND_COLOR), 2));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

KolwenPickerListRenderer::KolwenPickerListRenderer(QWidget* parent) : PickerListRenderer(parent) {}

int KolwenPickerListRenderer::entryWidth() { return AP::i()->isPhone ? 200 : 250; }

// Replaces the base painting, so the gradient frame is absent here; m_selected still decides the
// mark.
void KolwenPickerListRenderer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0xFF, 0xFF));
    if (m_selected) {
        p.fillRect(QRect(0, height() - 4, width(), 4), rgb(0x00509F));
        p.setPen(QPen(rgb(0x00509F), 2));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}
