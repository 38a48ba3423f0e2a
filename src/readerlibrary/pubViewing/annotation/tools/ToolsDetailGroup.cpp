/*
 * Shows and edits the settings of one annotation tool at a time. enterState() looks the tool up in
 * AnnotationTools, picks the visible controls from its detail kind and palette, loads the slider
 * and calls refresh(). The slider, the size buttons and the colour discs end in refresh() too,
 * which stores the slider's value in AP, redraws the sample and the selection marks from the
 * settings, and emits contentChanged(). m_state holds the tool's name, by which each step finds
 * the entry again.
 */
#include "readerlibrary/pubViewing/annotation/tools/ToolsDetailGroup.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include "readerlibrary/annotationTools/AnnotationColors.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/pubViewing/annotation/tools/ToolRenderers.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
QString localized(const char* key, const QString& fallback) {
    const QString s = RM::s(QString::fromLatin1(key));
    return s.isEmpty() ? fallback : s;
}
// Gives the colour in the #rrggbb form a style sheet takes, without the top byte: 0xFF35C4EF
// becomes #35c4ef.
QString rgbText(quint32 rgb) { return QColor::fromRgb(rgb & 0xFFFFFF).name(); }
}  // namespace

// The side of 76 pixels leaves room for the largest disc the slider allows, which is 60 across.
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
    // setAlphaF() takes values from 0 to 1, so the alpha given to setSample() has to lie in that
    // range.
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
    // Each step the reader makes is stored and drawn at once. A value set by enterState() is
    // passed over, because that method refreshes once at its end.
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
        // The captured index stands for both the button and the entry of
        // AnnotationTextSizes::getAll() that textSizeClicked() stores, so the labels and the sizes
        // must keep the same order.
        connect(b, &QPushButton::clicked, this, [this, i] { textSizeClicked(i); });
    }
    column->addWidget(textSize);

    colorList = new QWidget(this);
    m_colorLayout = new QHBoxLayout(colorList);
    m_colorLayout->setContentsMargins(0, 0, 0, 0);
    m_colorLayout->setSpacing(8);
    column->addWidget(colorList, 0, Qt::AlignHCenter);
    m_colorSpacer = new QWidget(this);  // the eraser's empty space in place of the list
    // The same height as the colour discs made in showColors(), so the group does not jump when
    // one takes the other's place.
    m_colorSpacer->setFixedHeight(34);
    column->addWidget(m_colorSpacer);

    // Comes last because it shows, hides and fills the controls made above, all of which must
    // exist by then.
    enterState(AnnotationTools::HIGHLIGHTER);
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
    const AnnotationTool* tool = AnnotationTools::find(state);
    // An unknown name counts as a tool without detail: all the controls are hidden, and refresh()
    // only emits its signal.
    const auto detail = tool ? tool->detail : AnnotationTool::Detail::None;
    const bool stroke = detail == AnnotationTool::Detail::StrokeSample;
    const bool text = detail == AnnotationTool::Detail::TextSample;
    const bool palette = tool && !tool->palette.isEmpty();
    // setValue() emits valueChanged immediately. Without this flag refresh() would run in the
    // middle of the switch, before the new tool's controls are shown.
    m_updating = true;
    if (stroke)
        if (Bindable<double>* size = AP::i()->toolSize(*tool)) horizontalBar->setValue(int(size->get()));
    m_updating = false;
    sampleGraphic->setVisible(stroke);
    horizontalBar->setVisible(stroke);
    sampleText->setVisible(text);
    textSize->setVisible(text);
    colorList->setVisible((stroke || text) && palette);
    // A stroke tool without colours keeps the list's height free.
    m_colorSpacer->setVisible(stroke && !palette);
    refresh();
}

void ToolsDetailGroup::showColors(const QList<quint32>& colors) {
    // Besides saving work, this protects a click on a disc: its handler calls refresh(), which
    // comes back here with the same palette, and a rebuild would delete the disc while it is still
    // emitting its signal.
    if (colors == m_shownColors) return;
    m_shownColors = colors;
    // Deleting a disc also takes it out of the layout. The list is cleared right after, so that no
    // pointer to a deleted disc stays in it.
    qDeleteAll(m_colorRows);
    m_colorRows.clear();
    for (quint32 c : colors) {
        auto* row = new ToolSettingsColorRenderer(c, colorList);
        row->setFixedSize(34, 34);
        m_colorLayout->addWidget(row);
        m_colorRows.append(row);
        // The tool is looked up at the click and not when the disc is made, because the discs stay
        // in place when the next tool has the same palette.
        connect(row, &ToolSettingsColorRenderer::clicked, this, [this, c] {
            if (const AnnotationTool* tool = AnnotationTools::find(m_state))
                if (Bindable<quint32>* color = AP::i()->toolColor(*tool)) color->set(c);
            refresh();
        });
    }
}

// A colour outside the palette leaves every disc unselected. The discs hold 24-bit values, so a
// colour with its top byte set would match none of them.
void ToolsDetailGroup::selectColor(quint32 rgb) {
    for (ToolSettingsColorRenderer* r : std::as_const(m_colorRows)) r->setSelected(r->color() == rgb);
}

// The wider type keeps -1 apart from the colours: black is 0 and a valid answer.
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
        // A checkable button has already toggled when clicked() arrives, so a tap on the checked
        // one comes in unchecked.
        m_sizeButtons[index]->setChecked(true);
    }
    for (int i = 0; i < m_sizeButtons.size(); ++i) m_sizeButtons[i]->setChecked(i == index);
    m_lastSizeIndex = index;
    AP::i()->textSize.set(AnnotationTextSizes::getAll().at(index));
    refresh();
}

// For a stroke tool the slider is the source of the size, and AP is overwritten from it. The
// slider must therefore hold the tool's own size before this runs, which enterState() ensures.
void ToolsDetailGroup::refresh() {
    AP* ap = AP::i();
    const AnnotationTool* tool = AnnotationTools::find(m_state);
    Bindable<quint32>* color = tool ? ap->toolColor(*tool) : nullptr;
    if (tool && tool->detail == AnnotationTool::Detail::StrokeSample) {
        const int size = horizontalBar->value();
        if (Bindable<double>* setting = ap->toolSize(*tool)) setting->set(size);
        // A sample colour of 0 or more in the tool's entry takes precedence. A negative one means
        // the reader's colour, or black where the tool has no colour setting.
        const quint32 sample = tool->sampleColor >= 0 ? quint32(tool->sampleColor) : color ? color->get() : 0;
        sampleGraphic->setSample(size, sample, tool->sampleAlpha);
        showColors(tool->palette);
        if (color) selectColor(color->get());
    } else if (tool && tool->detail == AnnotationTool::Detail::TextSample) {
        const quint32 rgb = color ? color->get() : 0;
        sampleText->setText(localized("general.text", tr("Text")));
        QFont f = sampleText->font();
        // Rounds to the nearest pixel: 17.6 becomes 18, where the cast alone would give 17.
        f.setPixelSize(int(std::lround(ap->textSize.get())));
        sampleText->setFont(f);
        sampleText->setStyleSheet(QStringLiteral("color: %1;").arg(rgbText(rgb)));
        showColors(tool->palette);
        selectColor(rgb);
        const QString textColor = rgbText(Colors::MAIN_TEXT_COLOR.get());
        const QList<double> sizes = AnnotationTextSizes::getAll();
        // A size that is not in the list gives -1, and then no button is checked.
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
    // Sent after every refresh, even when no size has changed, so a listener must cope with
    // repeats.
    emit contentChanged();
}
