/*
 * Shows an action button for the current slide, a row of position dots and a close button.
 * setSlides() rebuilds the dots and ends in setSlideIndex(), which marks one and has setAction()
 * label or hide the button; act() later looks the slide up again by the same index. Dots, page
 * jumps and in-app links are dispatched as events from this widget, while web links on the desktop
 * and e-mails go straight to the system.
 */
#include "readerlibrary/pubViewing/markup/slideshow/SSTopBar.h"
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include "platform/core/EventDispatcher.h"
#include "readerlibrary/events/GotoPageEvent.h"
#include "readerlibrary/events/GotoSlideEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/markup/MailLink.h"
#include "readerlibrary/pubViewing/markup/slideshow/GalleryIcons.h"
#include "readerlibrary/pubViewing/markup/slideshow/SSIndicatorRenderer.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/RM.h"

namespace {
QString buttonStyle(int size) {
    return QStringLiteral(
               "QPushButton { color: #FFFFFF; background: transparent; border: none; padding: 6px 12px; "
               "font-size: %1px; }"
               "QPushButton:pressed { color: rgba(255,255,255,128); }")
        .arg(size);
}
}  // namespace

SSTopBar::SSTopBar(QWidget* parent) : QWidget(parent) {
    const int fontSize = AP::i()->isPhone.get() ? 16 : 20;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_action = new QPushButton(this);
    m_action->setStyleSheet(buttonStyle(fontSize));
    m_close = new QPushButton(GalleryIcons::make(GalleryIcons::Kind::Close, Qt::white), QString(), this);
    m_close->setIconSize(QSize(26, 26));
    m_close->setStyleSheet(buttonStyle(fontSize));
    m_dotRow = new QWidget(this);
    m_dotLayout = new QHBoxLayout(m_dotRow);
    m_dotLayout->setContentsMargins(0, 0, 0, 0);
    m_dotLayout->setSpacing(2);
    layout->addWidget(m_action, 0, Qt::AlignLeft);
    // The equal stretches centre the dots in the space between the two buttons, not in the bar, so
    // they shift when the action button changes its width or is hidden.
    layout->addStretch(1);
    layout->addWidget(m_dotRow, 0, Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    connect(m_close, &QPushButton::clicked, this, &SSTopBar::closeButtonClicked);
    connect(m_action, &QPushButton::clicked, this, &SSTopBar::act);
    setFixedHeight(52);
}

void SSTopBar::setSlides(const QList<std::shared_ptr<Slide>>& slides) {
    m_slides = slides;
    // The old dots leave the layout as they are deleted. m_slides is already replaced by then, as
    // setAction() reads it at the end of this method.
    qDeleteAll(m_dots);
    m_dots.clear();
    for (int i = 0; i < slides.size(); ++i) {
        auto* dot = new SSIndicatorRenderer(i, m_dotRow);
        connect(dot, &SSIndicatorRenderer::chosen, this, [this](int index) {
            // The dot does not mark itself: the selection moves only when setSlideIndex() is
            // called.
            GotoSlideEvent go(GotoSlideEvent::GOTO_SLIDE, index, true);
            EventDispatcher::dispatch(this, go);
        });
        m_dotLayout->addWidget(dot);
        m_dots.append(dot);
    }
    setSlideIndex(m_index);
}

void SSTopBar::setSlideIndex(int index) {
    m_index = index;
    for (auto* d : std::as_const(m_dots)) d->setSelected(d->index() == index);
    setAction();
}

// Picks the label by the slide's click event. A null slide or an unknown event leaves the key
// empty, which hides the button. The event names tested here have to match those in act(), or a
// button would show that does nothing.
void SSTopBar::setAction() {
    const auto slide = m_slides.value(m_index);
    const QString event = slide ? slide->clickEvent : QString();
    QString key;
    if (event == QLatin1String("goto")) {
        key = QStringLiteral("publication.slideshow.jumpToButton");
    } else if (event == QLatin1String("url")) {
        const QString customer = AP::i()->customer;
        // The slide cannot be null here, since a null one gives an empty event, which matches no
        // branch. A link that is not premium gets the website label; a premium one gets the buying
        // label, which has its own text for two customers.
        if (!slide->isPremium)
            key = QStringLiteral("publication.slideshow.websiteButton");
        else if (customer == QLatin1String("Valcrest") || customer == QLatin1String("ruvello"))
            key = QStringLiteral("publication.slideshow.buyPhotoButton.valcrest");
        else
            key = QStringLiteral("publication.slideshow.buyPhotoButton");
    } else if (event == QLatin1String("e-mail") || event == QLatin1String("email")) {
        key = QStringLiteral("publication.slideshow.emailButton");
    }
    m_action->setText(key.isEmpty() ? QString() : RM::s(key));
    m_action->setEnabled(!key.isEmpty());
    m_action->setVisible(!key.isEmpty());
}

void SSTopBar::act() {
    const auto slide = m_slides.value(m_index);
    // The index may lie outside the list, and value() then returns null.
    if (!slide) return;
    const QString event = slide->clickEvent;
    if (event == QLatin1String("goto")) {
        // A target without a colon is ignored, and so is one from which create() makes no event.
        if (!slide->clickValue.contains(QLatin1Char(':'))) return;
        if (auto go = GotoPageEvent::create(slide->clickValue)) EventDispatcher::dispatch(this, *go);
    } else if (event == QLatin1String("url")) {
        // On the desktop the link goes to the system's browser and no event is sent.
        if (C::isDesktop()) {
            QDesktopServices::openUrl(QUrl(slide->clickValue));
        } else {
            // The in-app browser opens over the gallery.
            ShowUrlEvent show(ShowUrlEvent::SHOW_URL, slide->clickValue);
            EventDispatcher::dispatch(this, show);
        }
    } else if (event == QLatin1String("e-mail") || event == QLatin1String("email")) {
        // Strict parsing makes a malformed address an invalid URL instead of having QUrl repair it
        // by guessing.
        QDesktopServices::openUrl(QUrl(MailLink::make(slide->clickValue, QString()), QUrl::StrictMode));
    }
}

void SSTopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    // Runs from alpha 200 down to 120, the reverse of the bottom bar, so that both are darkest at
    // the view's outer edge.
    g.setColorAt(0, QColor(0, 0, 0, 200));
    g.setColorAt(1, QColor(0, 0, 0, 120));
    p.fillRect(rect(), g);
}

// Accepting both events keeps a tap that misses the buttons from reaching the parent widget.
void SSTopBar::mousePressEvent(QMouseEvent* e) { e->accept(); }
void SSTopBar::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
