/*
 * Lays a highlight overlay over the picture part of both page columns that the base renderer
 * builds. When a new spread is committed, the base fills the columns first, then the publication's
 * pagePickerHighlightMap decides which overlays show. Each layout pass fits the overlays to their
 * columns again. As children of the columns, they move and hide with them.
 */
#include "readerlibrary/pubViewing/thumbnails/OldThumbnailItemRenderer.h"
#include <QPainter>
#include <QPainterPath>
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/utils/Colors.h"

namespace {
// A frame round the column's drawn picture (or its whole picture box before
// it loaded) with a filled corner mark.
class HighlightOverlay : public QWidget {
public:
    HighlightOverlay(ThumbnailColumn* column) : QWidget(column), m_column(column) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void paintEvent(QPaintEvent*) override {
        QRect r = m_column->image()->drawnRect();
        // Without a drawn picture the frame follows the picture box, 20 pixels in from each side:
        // a box 200 wide gets a frame about 160 wide.
        if (r.isNull()) r = m_column->image()->rect().adjusted(20, 0, -20, 0);
        r = r.adjusted(1, 1, -2, -2);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor brand = QColor::fromRgb(Colors::BRAND_COLOR.get() & 0xFFFFFF);
        p.setPen(QPen(brand, 3));
        p.drawRect(r);
        QPainterPath corner;
        corner.moveTo(r.topRight());
        corner.lineTo(r.topRight() + QPoint(-22, 0));
        corner.lineTo(r.topRight() + QPoint(0, 22));
        corner.closeSubpath();
        p.fillPath(corner, brand);
    }

private:
    ThumbnailColumn* m_column;
};

bool highlighted(const PageModelPtr& page) {
    if (!page) return false;
    // The page refers to its publication weakly; once that is gone, the page counts as not
    // highlighted.
    const auto pub = page->pub.lock();
    return pub && pub->pagePickerHighlightMap.value(page->id, false);
}
}  // namespace

OldThumbnailItemRenderer::OldThumbnailItemRenderer(QWidget* parent)
    : ThumbnailRenderer(parent),
      m_leftHighlight(new HighlightOverlay(m_leftThumb)),
      m_rightHighlight(new HighlightOverlay(m_rightThumb)) {}

QSize OldThumbnailItemRenderer::sizeHint() const { return size(); }

int OldThumbnailItemRenderer::maxColumnWidth() const { return width() / 2; }

void OldThumbnailItemRenderer::commitProperties() {
    // Read before the base call, which clears the flag; read afterwards it would be false and the
    // highlights would stay those of the former spread.
    const bool changed = pageSpreadChanged;
    ThumbnailRenderer::commitProperties();
    if (!changed) return;
    m_leftHighlight->setVisible(ps->left && highlighted(ps->left));
    m_rightHighlight->setVisible(ps->right && highlighted(ps->right));
}

void OldThumbnailItemRenderer::layoutColumns() {
    ThumbnailRenderer::layoutColumns();
    for (auto [column, overlay] :
         {std::pair{m_leftThumb, m_leftHighlight}, std::pair{m_rightThumb, m_rightHighlight}})
        overlay->setGeometry(0, 0, column->width(),
                             qMax(0, column->height() - ThumbnailColumn::LABEL_HEIGHT));
    m_leftHighlight->raise();
    m_rightHighlight->raise();
}
