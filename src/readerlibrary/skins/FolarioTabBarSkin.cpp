#include "readerlibrary/skins/FolarioTabBarSkin.h"
#include "platform/ui/ButtonBarButton.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include <QPainter>

FolarioTabBarSkin::FolarioTabBarSkin() {
    firstButton = [] { return std::make_unique<FolarioTabBarFirstButtonSkin>(); };
    // The last tab wears the first tab's skin.
    lastButton = [] { return std::make_unique<FolarioTabBarFirstButtonSkin>(); };
    middleButton = [] { return std::make_unique<FolarioTabBarMiddleButtonSkin>(); };
    rowsAboveTop = 1;
}

void FolarioTabBarSkin::drawBackground(QPainter& p, const QSize& size) {
    TabBarSkin::drawBackground(p, size);
    // The grey line along the top edge: the pixel row just above the bar.
    p.fillRect(QRect(0, -1, size.width(), 1), QColor::fromRgb(TOP_LINE_COLOR));
}

QString FolarioTabBarButtonSkinBase::pictureName(const QString& kind, const QString& slot) {
    return QStringLiteral("FolarioButtonBar") + kind + QStringLiteral("Button_") + slot +
           (AP::i()->usingDarkTheme ? QString() : QStringLiteral("_light"));
}

FolarioTabBarButtonSkinBase::FolarioTabBarButtonSkinBase(const QString& kind, bool armsRecolour)
    : m_up(pictureName(kind, QStringLiteral("up"))),
      m_down(pictureName(kind, QStringLiteral("down"))),
      m_selected(pictureName(kind, QStringLiteral("selectedUp"))),
      m_selectedDown(pictureName(kind, QStringLiteral("selectedDown"))),
      m_armsRecolour(armsRecolour) {}

FolarioTabBarButtonSkinBase::~FolarioTabBarButtonSkinBase() {
    if (m_armed && m_armedOn) m_armedOn->appPropertiesUpdated.remove(*m_armed);
}

const BorderPicture& FolarioTabBarButtonSkinBase::borderForState() const {
    const bool selected = isSelectedState(currentState());
    const bool pressed = isDownState(currentState());
    if (selected) return pressed ? m_selectedDown : m_selected;
    return pressed ? m_down : m_up;
}

void FolarioTabBarButtonSkinBase::applyLabelColor() {
    auto* button = qobject_cast<ButtonBarButton*>(host());
    if (!button) return;
    // Made readable on the selected tab's resting picture, as its icon is
    // (AppEventHandler::styleTabs): a press does not change its colour.
    button->setLabelColor(isSelectedState(currentState()) ? accentOn(m_selected) : Colors::MAIN_TEXT_COLOR.get());
}

quint32 FolarioTabBarButtonSkinBase::accentOn(const BorderPicture& face) {
    // The label and the icon lie in the middle of the tab, on the picture's
    // face, which is not bound to be the bars' material colour.
    return Colors::brandOn(face.colourAt(0.5, 0.5) & 0xFFFFFF);
}

quint32 FolarioTabBarButtonSkinBase::selectedAccent() {
    return accentOn(BorderPicture(pictureName(QStringLiteral("First"), QStringLiteral("selectedUp"))));
}

void FolarioTabBarButtonSkinBase::commitCurrentState() {
    applyLabelColor();
    if (!m_armsRecolour) return;
    AP* ap = AP::i();
    if (m_armed && m_armedOn) m_armedOn->appPropertiesUpdated.remove(*m_armed);
    m_armedOn = ap;
    m_armed = ap->appPropertiesUpdated.addOnce(
        [this] {
            m_armed.reset();
            applyLabelColor();
        },
        host());
}

void FolarioTabBarButtonSkinBase::drawBorder(QPainter& p, const QRect& rect) {
    borderForState().draw(p, rect);
}
