/*
 * Splits the popup between a host, which holds the properties and the open and enabled state, and
 * a skin, which owns the look. Property and background changes reach the skin through
 * refreshFromHost(), while opening, closing and enabling go through updateSkinState() as a state
 * name. The skin turns that name into the visibility and opacity of chrome, and paints the
 * background when the host's paintEvent asks.
 */
#include "readerlibrary/components/TitlePopup.h"
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

TitlePopupSkin::TitlePopupSkin(TitlePopup* host) {
    attach(host);
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    chrome = new QWidget(host);
    outer->addWidget(chrome);
    auto* layout = new QVBoxLayout(chrome);
    layout->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    layout->setSpacing(PADDING);
    title = new QWidget(chrome);
    auto* titleLayout = new QVBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLbl = new QLabel(title);
    QFont f = titleLbl->font();
    f.setPixelSize(24);
    titleLbl->setFont(f);
    titleLayout->addWidget(titleLbl);
    contentGroup = new QWidget(chrome);
    layout->addWidget(title);
    // The stretch of 1 gives the content the spare height; the title keeps its own.
    layout->addWidget(contentGroup, 1);
}

void TitlePopupSkin::commitCurrentState() {
    const QString s = currentState();
    const bool closed = s == QStringLiteral("closed") || s == QStringLiteral("disabledAndClosed");
    chrome->setVisible(!closed);
    if (s == QStringLiteral("disabled")) {
        auto* fade = new QGraphicsOpacityEffect(chrome);
        fade->setOpacity(0.5);
        chrome->setGraphicsEffect(fade);
    } else {
        // This also deletes the fade left from "disabled". A closed popup needs none, as its
        // chrome is hidden.
        chrome->setGraphicsEffect(nullptr);
    }
}

void TitlePopupSkin::refreshFromHost() {
    auto* host = static_cast<TitlePopup*>(this->host());
    if (!host) return;
    titleLbl->setText(host->title.get());
    const QString align = host->titleAlign.get();
    // A value other than "center" or "right" falls back to left.
    titleLbl->setAlignment((align == QStringLiteral("center") ? Qt::AlignHCenter
                            : align == QStringLiteral("right") ? Qt::AlignRight
                                                               : Qt::AlignLeft) | Qt::AlignVCenter);
    m_backgroundShown = host->backgroundColorStyle().has_value();
    host->update();
}

void TitlePopupSkin::paint(QPainter& p, const QRect& rect) {
    auto* host = static_cast<TitlePopup*>(this->host());
    if (!host || !m_backgroundShown) return;
    // The dereference relies on m_backgroundShown matching the host's optional colour, so a change
    // to that colour has to be followed by refreshFromHost().
    QColor c = QColor::fromRgb(*host->backgroundColorStyle());
    c.setAlphaF(host->backgroundAlphaStyle());
    p.fillRect(rect, c);
}

// m_skin is declared before the background members and so is built before them: the skin's
// constructor must not read the background style.
TitlePopup::TitlePopup(QWidget* parent) : GenericPopupContainer(parent), m_skin(std::make_unique<TitlePopupSkin>(this)) {
    updateSkinState();
    closed.add([this](bool, const QVariant&) { updateSkinState(); }, this);
    auto refresh = [this](Event&) { m_skin->refreshFromHost(); };
    listen(this, PropertyChangeEvent::Type, refresh, this);
}

TitlePopup::~TitlePopup() = default;

void TitlePopup::setBackgroundColorStyle(std::optional<quint32> rgb, double alpha) {
    m_background = rgb;
    m_backgroundAlpha = alpha;
    m_skin->refreshFromHost();
}

void TitlePopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_skin->paint(p, rect());
}

void TitlePopup::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) updateSkinState();
    GenericPopupContainer::changeEvent(e);
}

void TitlePopup::opened() {
    GenericPopupContainer::opened();
    // Opening changes isOpen(), which the state name depends on, so the name is worked out again.
    updateSkinState();
}

void TitlePopup::updateSkinState() {
    QString s = isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled");
    // Not being open overrides the first choice: an enabled popup goes from "closed" to "normal"
    // on opening, a disabled one from "disabledAndClosed" to "disabled".
    if (!isOpen()) s = isEnabled() ? QStringLiteral("closed") : QStringLiteral("disabledAndClosed");
    m_skin->setCurrentState(s);
}
