/*
 * Shows the texts of one slide in three stacked labels over a translucent black fill. setSlides()
 * and setSlideIndex() both end in refresh(), so they may come in either order. wantedHeight()
 * measures what refresh() last put into the labels, so ask for it after both.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSCaption.h"
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include "readerlibrary/pubViewing/issue/Slide.h"

SSCaption::SSCaption(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(4);
    m_title = new QLabel(this);
    m_description = new QLabel(this);
    m_copyright = new QLabel(this);
    for (QLabel* l : {m_title, m_description, m_copyright}) {
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);  // captions come from the manifest: never markup
        l->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
        layout->addWidget(l);
    }
    QFont f = m_title->font();
    f.setBold(true);
    f.setPixelSize(17);
    m_title->setFont(f);
    f.setBold(false);
    f.setPixelSize(15);
    m_description->setFont(f);
    f.setPixelSize(12);
    f.setItalic(true);
    m_copyright->setFont(f);
}

void SSCaption::setSlides(const QList<std::shared_ptr<Slide>>& slides) {
    m_slides = slides;
    refresh();
}

void SSCaption::setSlideIndex(int index) {
    m_index = index;
    refresh();
}

void SSCaption::refresh() {
    // An index outside the list gives a null slide, which empties and hides all three labels.
    const auto slide = m_slides.value(m_index);
    m_title->setText(slide ? slide->captionTitle : QString());
    m_description->setText(slide ? slide->captionDescription : QString());
    m_copyright->setText(slide ? slide->captionCopyright : QString());
    m_title->setVisible(!m_title->text().isEmpty());
    m_description->setVisible(!m_description->text().isEmpty());
    m_copyright->setVisible(!m_copyright->text().isEmpty());
}

int SSCaption::wantedHeight(int width) const {
    int h = 20;
    // Adds to the 10 + 10 of vertical margins each filled label and 4 of spacing; 32 is the side
    // margins, 16 + 16. One label 20 high gives 44. The text is tested and not isVisible(), which
    // is false while the panel itself is hidden.
    for (QLabel* l : {m_title, m_description, m_copyright})
        if (!l->text().isEmpty()) h += l->heightForWidth(std::max(1, width - 32)) + 4;
    return h;
}

void SSCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 190));
}
