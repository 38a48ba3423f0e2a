/*
 * Lays out three buttons on a rounded panel and routes each one to a callout or to a deletion. AP
 * holds the state shared with the rest of the viewer: the current tool decides the first button's
 * glyph, and the selected label decides what the trash does. Deleting one label goes straight to
 * its layer, while deleting everything is only requested, by an event sent from the bar once the
 * user has confirmed. Both callouts are created on first use and reopened after that.
 */
#include "readerlibrary/pubViewing/annotation/tools/AnnotationBar.h"
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include "platform/core/EventDispatcher.h"
#include "platform/ui/PopUpManager.h"
#include "readerlibrary/components/SimpleConfirm.h"
#include "readerlibrary/events/AnnotationEvent.h"
#include "readerlibrary/pubViewing/annotation/AnnotationLabel.h"
#include "readerlibrary/pubViewing/annotation/AnnotationLayer.h"
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationSettingsCallout.h"
#include "readerlibrary/pubViewing/annotation/tools/AnnotationToolsCallout.h"
#include "readerlibrary/pubViewing/navigation/NavbarButton.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/RM.h"

namespace {
QString localized(const char* key, const QString& fallback) {
    const QString s = RM::s(QString::fromLatin1(key));
    return s.isEmpty() ? fallback : s;
}
}  // namespace

AnnotationBar::AnnotationBar(QWidget* parent) : QWidget(parent) {
    // Leaves the area outside the painted panel see-through, so the drop shadow follows the
    // rounded shape and not the widget's rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(6);
    toolsCalloutBtn = new NavbarButton(this);
    toolsCalloutBtn->setToolTip(localized("annotation.tip.tools", tr("Annotation tools")));
    trash = new NavbarButton(this);
    trash->setText(QString(QChar(0xF1F8)));  // a trash can
    trash->setToolTip(localized("annotation.deleteTitle", tr("Delete annotations")));
    settings = new NavbarButton(this);
    settings->setText(QString(QChar(0xF013)));  // a cog
    settings->setToolTip(localized("annotation.tip.settings", tr("Annotation settings")));
    for (NavbarButton* b : {toolsCalloutBtn, trash, settings}) row->addWidget(b);
    connect(toolsCalloutBtn, &NavbarButton::clicked, this, &AnnotationBar::openToolsCallout);
    connect(trash, &NavbarButton::clicked, this, &AnnotationBar::trashTapped);
    connect(settings, &NavbarButton::clicked, this, &AnnotationBar::openSettingsCallout);
    auto* glow = new QGraphicsDropShadowEffect(this);
    glow->setBlurRadius(18);
    glow->setOffset(0, 0);
    glow->setColor(QColor(0, 0, 0, 160));
    setGraphicsEffect(glow);
    // The listener below hears only later changes, so the glyph of the tool already chosen is set
    // here.
    showToolGlyph();
    listen(
        AP::i(), AP::CURRENT_TOOL_CHANGE, [this](Event&) { showToolGlyph(); }, this);
}

// Paints the panel 4 pixels inside each edge, so a bar of 200 by 60 gets a panel of 192 by 52,
// with the rest left for the glow. fromRgb ignores the alpha byte, so BG_COLOR comes out opaque.
void AnnotationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(BG_COLOR));
    p.drawRoundedRect(rect().adjusted(4, 4, -4, -4), 10, 10);
}

void AnnotationBar::showToolGlyph() {
    toolsCalloutBtn->setText(QString(AnnotationTools::glyphOf(AP::i()->currentTool())));
}

void AnnotationBar::openToolsCallout() {
    if (!m_tools) {
        // Takes 95% of the bar's width, held between the two limits: a bar 400 wide gives 380
        // before they apply. The width is worked out only when the callout is created, not at each
        // opening.
        const int w = std::min(int(0.95 * width()), AnnotationToolsCallout::MAX_WIDTH);
        m_tools = new AnnotationToolsCallout(std::max(w, AnnotationToolsCallout::MIN_WIDTH), this);
    }
    if (!m_tools->isOpen()) m_tools->openAnchored(toolsCalloutBtn, true);
}

void AnnotationBar::openSettingsCallout() {
    if (!m_settings) m_settings = new AnnotationSettingsCallout(this);
    // Set at every opening because the callout is kept while pub, a public field, may have been
    // replaced since.
    m_settings->pub = pub;
    if (!m_settings->isOpen()) m_settings->openAnchored(settings, true);
}

// A selected label takes precedence: it is deleted at once, with no question, and the page-wide
// path is not reached.
void AnnotationBar::trashTapped() {
    AP* ap = AP::i();
    if (ap->selectedLabel) {
        AnnotationLayer* layer = ap->currentAnnotationLayer;
        // The label's own layer replaces the current one, which serves only when the selected
        // object is not an AnnotationLabel.
        if (auto* label = qobject_cast<AnnotationLabel*>(ap->selectedLabel)) layer = label->layer();
        if (layer) layer->deleteLabel(ap->selectedLabel);
        ap->selectedLabel = nullptr;
        return;
    }
    auto* confirm = new SimpleConfirm;
    confirm->titleText.set(localized("annotation.deleteTitle", tr("Delete annotations")));
    confirm->messageText.set(
        localized("annotation.deleteMessage", tr("Delete all annotations on this page?")));
    confirm->cancelText.set(localized("button.cancel", tr("Cancel")));
    // The confirmation is answered later, when the bar may already be gone; the guarded pointer
    // then reads null and the answer is dropped.
    QPointer<AnnotationBar> self(this);
    confirm->closed.add([self](bool commit, const QVariant&) {
        if (!commit || !self) return;
        AnnotationEvent e(AnnotationEvent::DELETE_CURRENT, true);
        EventDispatcher::dispatch(self, e);
    });
    confirm->open(nullptr, true);
    PopUpManager::centerPopUp(confirm);
}
