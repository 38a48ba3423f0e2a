/*
 * Paints a button whose state, fill and label come from the issue it holds. A new issue enters
 * through setPub, which runs setActionButtonState; that picks a State with stateFor and derives
 * colour and text from it. The popup also calls setActionButtonState when the same issue's status
 * or percentage changes. Painting uses the stored fill and text, so a change in the issue shows
 * only after a recomputation.
 */
#include "readerlibrary/pubstore/pubDetails/PubActionButton.h"
#include <QPainter>
#include <QPainterPath>
#include "platform/ui/Density.h"
#include "readerlibrary/models/DownloadStatus.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

PubActionButton::PubActionButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("actionBtn"));
    setCursor(Qt::PointingHandCursor);
    setEnabled(true);
    QFont f = font();
    f.setPixelSize(Density::px(16));
    f.setBold(true);
    setFont(f);
    // Sets the look of the default Download state directly, so computeCount stays 0 until a real
    // computation runs.
    m_fill = colorFor(m_state);
    setText(RM::s(labelKey(m_state)));
}

void PubActionButton::setPub(const std::shared_ptr<PublicationModel>& pub) {
    // The recomputation comes before the announcement, so a listener that reads state() or the
    // label already sees the values of the new issue.
    if (!m_pub.store(pub)) return;
    setActionButtonState();
    m_pub.announce();
}

PubActionButton::State PubActionButton::stateFor(const PublicationModel& pub) {
    // Tested before the status, so a readable issue opens even while its status still says
    // "downloading".
    if (pub.is_ready_to_view()) return State::View;
    const QString status = pub.status();
    if (status == DownloadStatus::PAUSED) return State::Paused;
    if (status == DownloadStatus::DOWNLOADING || status == DownloadStatus::STARTING) return State::PleaseWait;
    if (status == DownloadStatus::QUEUED) return State::Queued;
    if (status == DownloadStatus::SET_ASIDE) return State::SetAside;
    return State::Download;
}

QString PubActionButton::labelKey(State state) {
    switch (state) {
        case State::View:
            return QStringLiteral("store.button.view");
        case State::Paused:
            return QStringLiteral("downloading.Paused");
        case State::PleaseWait:
            return QStringLiteral("downloading.PleaseWait");
        case State::Queued:
            return QStringLiteral("storefront.item.downloadingStatus");
        case State::SetAside:
            return QStringLiteral("downloading.SetAside");
        case State::Download:
            break;
    }
    return QStringLiteral("store.button.download");
}

quint32 PubActionButton::colorFor(State state) {
    // SetAside is not in this list: a tap on it resumes the download, so it keeps the active
    // colour.
    if (state == State::Paused || state == State::Queued) return GREY;
    return AP::i()->isKolwenStyle() ? C::QV_BTN_BLUE : Colors::BRAND_COLOR.get();
}

void PubActionButton::setActionButtonState(Event*) {
    ++m_computeCount;
    // A local shared pointer keeps the issue alive during the computation; with no issue the
    // button falls back to Download.
    const std::shared_ptr<PublicationModel> p = m_pub.get();
    m_state = p ? stateFor(*p) : State::Download;
    m_fill = colorFor(m_state);
    // A missing text shows the key rather than an empty button.
    const QString key = labelKey(m_state);
    const QString label = RM::s(key);
    setText(label.isEmpty() ? key : label);
    if (m_state == State::View) setEnabled(true);
    update();
}

QSize PubActionButton::sizeHint() const {
    const QFontMetrics fm(font());
    // At density 1 a label 100 wide needs 132 and gets the minimum of 160, while one 150 wide gets
    // 182.
    return QSize(qMax(Density::px(160), fm.horizontalAdvance(text()) + Density::px(32)), Density::px(44));
}

void PubActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgb(m_fill & 0xFFFFFF);
    if (isDown()) fill = fill.darker(120);
    QPainterPath path;
    // The half-pixel inset keeps the antialiased edge inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Density::px(4), Density::px(4));
    p.fillPath(path, fill);
    p.setPen(m_fill == GREY ? QColor(0x2C, 0x3E, 0x50) : QColor(Qt::white));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
