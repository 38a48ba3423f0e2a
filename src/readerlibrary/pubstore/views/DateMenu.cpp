/*
 * Fills a list from the caller's values, unrolls it with a short animation and reports a pick by
 * closing with that row's value. opened() builds the rows while m_filling is set, so its own
 * selection isn't taken for a pick; after that, a change to another valid row closes the menu with
 * commit. The event filter sits on the whole application because wheel turns over other widgets
 * would not reach the menu otherwise.
 */
#include "readerlibrary/pubstore/views/DateMenu.h"

#include "platform/ui/PopUpManager.h"
#include "readerlibrary/utils/Colors.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }
}  // namespace

DateMenu::DateMenu(QWidget* parent) : Popup(parent) {
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(
        QStringLiteral("QListWidget{background:%1;color:%2;font-size:16px;}"
                       "QListWidget::item{height:%4px;padding-left:12px;}"
                       "QListWidget::item:selected{background:%1;color:%3;font-weight:bold;}")
            .arg(hex(Colors::MATERIAL_COLOR), hex(Colors::MAIN_TEXT_COLOR), hex(Colors::brandOn(Colors::MATERIAL_COLOR)))
            .arg(ROW_HEIGHT));
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { list_changeHandler(); });
    qApp->installEventFilter(this);
}

void DateMenu::opened() {
    m_filling = true;
    m_list->clear();
    int selected = -1;
    for (int i = 0; i < items.size(); ++i) {
        m_list->addItem(items.at(i).toString());
        // The first match wins if a value occurs twice. Without a match selected stays -1 and no
        // row is highlighted.
        if (selected < 0 && items.at(i) == initialItem) selected = i;
    }
    m_list->setCurrentRow(selected);
    m_filling = false;
    // Three rows give 3 * 40 + 4 = 124. Eight would need 324, so from there on the limit of 320
    // holds.
    const int h = qMin(MAX_HEIGHT, int(items.size()) * ROW_HEIGHT + 4);
    const int w = qMax(140, width());
    resize(w, h);
    // The opening effect: fades in while it grows to its full height.
    auto* fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade);
    m_showEffect = new QVariantAnimation(this);
    m_showEffect->setDuration(150);
    m_showEffect->setStartValue(0.0);
    m_showEffect->setEndValue(1.0);
    m_showEffect->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_showEffect, &QVariantAnimation::valueChanged, this, [this, fade, w, h](const QVariant& v) {
        fade->setOpacity(v.toDouble());
        resize(w, qMax(1, int(h * v.toDouble())));
    });
    connect(m_showEffect, &QVariantAnimation::finished, this, [this, w, h] {
        // Taking the effect off also deletes it, as the widget owns it.
        setGraphicsEffect(nullptr);
        resize(w, h);
    });
    m_showEffect->start(QAbstractAnimation::DeleteWhenStopped);
}

// Choosing the row that is already current emits no change, so the menu stays open.
void DateMenu::choose(int row) { m_list->setCurrentRow(row); }

void DateMenu::list_changeHandler() {
    if (m_filling || !isOpen()) return;
    const int row = m_list->currentRow();
    if (row < 0 || row >= items.size()) return;
    close(true, items.at(row));
}

void DateMenu::pressedOutside() { close(false); }

bool DateMenu::eventFilter(QObject* o, QEvent* e) {
    // A wheel turn outside the menu closes it too, and goes no further.
    if (e->type() == QEvent::Wheel && isOpen()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Wheel turns over the menu's own children pass, so a long list can still scroll.
        if (w && w->window() == window() && !isAncestorOf(w) && w != this) {
            close(false);
            return true;
        }
    }
    return Popup::eventFilter(o, e);
}
