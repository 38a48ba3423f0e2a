#include "readerlibrary/pubViewing/annotation/tools/ToolsDetailGroup.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include "readerlibrary/annotationTools/DrawingTools.h"
#include "readerlibrary/annotationTools/TextTools.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationColors.h"
#include "readerlibrary/pubViewing/annotation/tools/ToolRenderers.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
QString localized(const char* key, const QString& fallback) {
    const QString s = RM::s(QString::fromLatin1(key));
    return s.isEmpty() ? fallback : s;
}
QString rgbText(quint32 rgb) { return QColor::fromRgb(rgb & 0xFFFFFF).name(); }
}  // namespace

ToolSampleGraphic::ToolSampleGraphic(QWidget* parent) : QWidget(parent) { setFixedSize(76, 76); }

void ToolSampleGraphic::setSample(double diameter, quint32 rgb, double alpha) {
    m_diameter = diameter;
    m_color = rgb & 0xFFFFFF;
    m_alpha = alpha;
    update();
}

void ToolSampleGraphic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = QColor::fromRgb(m_color);
    c.setAlphaF(m_alpha);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), m_diameter / 2, m_diameter / 2);
}

ToolsDetailGroup::ToolsDetailGroup(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 12, 15, 12);
    column->setSpacing(10);

    // The sample area keeps one height for every tool, so the callout does
    // not change its size between tools.
    auto* sampleArea = new QWidget(this);
    sampleArea->setFixedHeight(80);
    auto* sampleRow = new QHBoxLayout(sampleArea);
    sampleRow->setContentsMargins(0, 0, 0, 0);
    sampleGraphic = new ToolSampleGraphic(sampleArea);
    sampleText = new QLabel(sampleArea);
    sampleText->setAlignment(Qt::AlignCenter);
    sampleText->setFixedHeight(80);
    sampleRow->addStretch();
    sampleRow->addWidget(sampleGraphic);
    sampleRow->addWidget(sampleText);
    sampleRow->addStretch();
    column->addWidget(sampleArea);

    horizontalBar = new QSlider(Qt::Horizontal, this);
    horizontalBar->setRange(MIN_SIZE, MAX_SIZE);
    horizontalBar->setSingleStep(1);
    horizontalBar->setPageStep(5);
    horizontalBar->setFixedHeight(32);
    column->addWidget(horizontalBar);
    connect(horizontalBar, &QSlider::valueChanged, this, [this] {
        if (!m_updating) refresh();
    });

    textSize = new QWidget(this);
    auto* sizeRow = new QHBoxLayout(textSize);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(0);
    const char* keys[] = {"general.small", "general.medium", "general.large"};
    const QString fallbacks[] = {tr("Small"), tr("Medium"), tr("Large")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(localized(keys[i], fallbacks[i]), textSize);
        b->setCheckable(true);
        b->setFixedHeight(32);
        b->setCursor(Qt::PointingHandCursor);
        sizeRow->addWidget(b);
        m_sizeButtons.append(b);
        connect(b, &QPushButton::clicked, this, [this, i] { textSizeClicked(i); });
    }
    column->addWidget(textSize);

    colorList = new QWidget(this);
    m_colorLayout = new QHBoxLayout(colorList);
    m_colorLayout->setContentsMargins(0, 0, 0, 0);
    m_colorLayout->setSpacing(8);
    column->addWidget(colorList, 0, Qt::AlignHCenter);
    m_colorSpacer = new QWidget(this);  // the eraser's empty space in place of the list
    m_colorSpacer->setFixedHeight(34);
    column->addWidget(m_colorSpacer);

    enterState(DrawingTools::HIGHLIGHTER);
}

void ToolsDetailGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(Colors::MATERIAL_COLOR.get()));
}

void ToolsDetailGroup::setCurrentTool(const QString& tool) {
    if (tool == m_state) return;
    enterState(tool);
}

void ToolsDetailGroup::enterState(const QString& state) {
    m_state = state;
    AP* ap = AP::i();
    m_updating = true;
    if (state == DrawingTools::HIGHLIGHTER)
        horizontalBar->setValue(int(ap->currentHighlighterSize.get()));
    else if (state == DrawingTools::PEN)
        horizontalBar->setValue(int(ap->currentPenSize.get()));
    else if (state == DrawingTools::ERASER)
        horizontalBar->setValue(int(ap->currentEraserSize.get()));
    m_updating = false;
    const bool drawing = DrawingTools::getAll().contains(state);
    const bool freeText = state == TextTools::FREETEXT;
    sampleGraphic->setVisible(drawing);
    horizontalBar->setVisible(drawing);
    sampleText->setVisible(freeText);
    textSize->setVisible(freeText);
    colorList->setVisible(drawing ? state != DrawingTools::ERASER : freeText);
    m_colorSpacer->setVisible(state == DrawingTools::ERASER);
    refresh();
}

void ToolsDetailGroup::showColors(const QList<quint32>& colors) {
    if (colors == m_shownColors) return;
    m_shownColors = colors;
    qDeleteAll(m_colorRows);
    m_colorRows.clear();
    for (quint32 c : colors) {
        auto* row = new ToolSettingsColorRenderer(c, colorList);
        row->setFixedSize(34, 34);
        m_colorLayout->addWidget(row);
        m_colorRows.append(row);
        connect(row, &ToolSettingsColorRenderer::clicked, this, [this, c] {
            AP* ap = AP::i();
            if (m_state == DrawingTools::HIGHLIGHTER)
                ap->currentHighlighterColor.set(c);
            else if (m_state == DrawingTools::PEN)
                ap->currentPenColor.set(c);
            else if (m_state == TextTools::FREETEXT)
                ap->currentFreeTextColor.set(c);
            refresh();
        });
    }
}

void ToolsDetailGroup::selectColor(quint32 rgb) {
    for (ToolSettingsColorRenderer* r : std::as_const(m_colorRows)) r->setSelected(r->color() == rgb);
}

qint64 ToolsDetailGroup::selectedColor() const {
    for (ToolSettingsColorRenderer* r : m_colorRows)
        if (r->selected()) return r->color();
    return -1;
}

int ToolsDetailGroup::selectedTextSizeIndex() const {
    for (int i = 0; i < m_sizeButtons.size(); ++i)
        if (m_sizeButtons[i]->isChecked()) return i;
    return -1;
}

void ToolsDetailGroup::textSizeClicked(int index) {
    // Tapping the selected size again keeps it selected.
    if (!m_sizeButtons[index]->isChecked()) {
        m_sizeButtons[index]->setChecked(true);
    }
    for (int i = 0; i < m_sizeButtons.size(); ++i) m_sizeButtons[i]->setChecked(i == index);
    m_lastSizeIndex = index;
    AP::i()->textSize.set(AnnotationTextSizes::getAll().at(index));
    refresh();
}

void ToolsDetailGroup::refresh() {
    AP* ap = AP::i();
    const int size = horizontalBar->value();
    if (m_state == DrawingTools::HIGHLIGHTER) {
        ap->currentHighlighterSize.set(size);
        sampleGraphic->setSample(size, ap->currentHighlighterColor.get(), 0.5);
        showColors(HighlighterColor::getAll());
        selectColor(ap->currentHighlighterColor.get());
    } else if (m_state == DrawingTools::PEN) {
        ap->currentPenSize.set(size);
        sampleGraphic->setSample(size, ap->currentPenColor.get(), 1);
        showColors(PenColor::getAll());
        selectColor(ap->currentPenColor.get());
    } else if (m_state == DrawingTools::ERASER) {
        ap->currentEraserSize.set(size);
        sampleGraphic->setSample(size, ERASER_SAMPLE_COLOR, 1);
        showColors({});
    } else if (m_state == TextTools::FREETEXT) {
        sampleText->setText(localized("general.text", tr("Text")));
        QFont f = sampleText->font();
        f.setPixelSize(int(std::lround(ap->textSize.get())));
        sampleText->setFont(f);
        sampleText->setStyleSheet(QStringLiteral("color: %1;").arg(rgbText(ap->currentFreeTextColor.get())));
        showColors(PenColor::getAll());
        selectColor(ap->currentFreeTextColor.get());
        const QString textColor = rgbText(Colors::MAIN_TEXT_COLOR.get());
        const QList<double> sizes = AnnotationTextSizes::getAll();
        const int index = int(sizes.indexOf(ap->textSize.get()));  // exact equality
        for (int i = 0; i < m_sizeButtons.size(); ++i) {
            m_sizeButtons[i]->setChecked(i == index);
            m_sizeButtons[i]->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid #777;"
                               " padding: 4px 10px; font-size: 14px; }"
                               "QPushButton:checked { background: #35C4EF; color: white; }")
                    .arg(textColor));
        }
        if (index >= 0) m_lastSizeIndex = index;
    }
    emit contentChanged();
}
