/*
 * Offers the versions of an issue as a short column of card-like rows and closes the popup with
 * the position of the chosen one. setVersions hands the project names to the DataGroup, whose rows
 * draw themselves and pass presses and releases on, so that selecting stays the list's work. The
 * list's selectionChanged leads to chooseRow, which looks the row up in m_versions and closes with
 * an index. m_versions and the list's rows are set together and in the same order, so a row number
 * fits both.
 */
#include "readerlibrary/pubViewing/navigation/PublicationVersionPicker.h"
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
// The text of a key, or the English text when the reader's strings are not installed.
QString localized(const QString& key, const QString& fallback) {
    const QString s = RM::s(key);
    return s.isEmpty() ? fallback : s;
}
}  // namespace

namespace {
constexpr quint32 BACKGROUND = 0x474747;
constexpr quint32 ROW_COLOR = 0x5A5A5A;
}  // namespace

PublicationVersionItemRenderer::PublicationVersionItemRenderer(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setContentsMargins(16, 0, 16, 0);
    QFont f = font();
    f.setPixelSize(17);
    setFont(f);
    setAttribute(Qt::WA_Hover);
    setState(QStringLiteral("normal"));
}

void PublicationVersionItemRenderer::setData(const QVariant& data) {
    m_data = data;
    setText(data.toString());
    // A renderer given new data starts out in the normal look, whatever state the previous row
    // left it in.
    setState(QStringLiteral("normal"));
}

void PublicationVersionItemRenderer::setState(const QString& s) {
    // "down" has no text colour of its own: the text is white and paintEvent dims the card
    // instead.
    m_state = s;
    // A style sheet, so that the application's label style does not win.
    const QColor text =
        s == QLatin1String("hovered") ? QColor::fromRgb(Colors::brandOn(ROW_COLOR)) : QColor(Qt::white);
    setStyleSheet(QStringLiteral("color: %1; background: transparent").arg(text.name()));
    update();
}

void PublicationVersionItemRenderer::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    setState(QStringLiteral("hovered"));
}
void PublicationVersionItemRenderer::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    setState(QStringLiteral("normal"));
}
void PublicationVersionItemRenderer::mousePressEvent(QMouseEvent* e) {
    setState(QStringLiteral("down"));
    e->ignore();  // the list selects the row
}
void PublicationVersionItemRenderer::mouseReleaseEvent(QMouseEvent* e) {
    // The pointer may have been dragged off the row since the press, so the state follows where
    // the button was let go.
    setState(rect().contains(e->position().toPoint()) ? QStringLiteral("hovered") : QStringLiteral("normal"));
    e->ignore();
}

void PublicationVersionItemRenderer::paintEvent(QPaintEvent* e) {
    {
        // The block ends this painter before QLabel::paintEvent opens its own: two painters must
        // not be active on one widget at a time.
        QPainter p(this);
        // The opacity fades card and shadow but not the text, which the label draws later with a
        // painter of its own.
        if (m_state == QLatin1String("down")) p.setOpacity(0.5);
        // In a tile of 256 x 48 the card is 248 x 42; the shadow, 2 pixels lower, falls into the
        // strip left free below it.
        const QRect card = rect().adjusted(4, 3, -4, -3);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));  // drop shadow
        p.drawRoundedRect(card.translated(0, 2), 4, 4);
        p.setBrush(QColor::fromRgb(ROW_COLOR));
        p.drawRoundedRect(card, 4, 4);
    }
    QLabel::paintEvent(e);
}

PublicationVersionPicker::PublicationVersionPicker(QWidget* parent) : Popup(parent) {
    setFixedWidth(WIDTH);
    // A press outside, Escape or the back key close it without a choice;
    // the opener then opens the first version.
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    heading = new QLabel(localized(QStringLiteral("publication.versionPicker.title"), tr("Choose a version")), this);
    QFont f = heading->font();
    f.setPixelSize(19);
    f.setBold(true);
    heading->setFont(f);
    heading->setStyleSheet(QStringLiteral("color: white"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    list = new DataGroup(this);
    list->setRendererFunction([](const QVariant&) -> DataGroup::Factory {
        return [](QWidget* p) -> QWidget* { return new PublicationVersionItemRenderer(p); };
    });
    // The 280 of the popup less the two side margins of 12 leave tiles 256 wide.
    list->setTileSize(WIDTH - 24, PublicationVersionItemRenderer::ROW_HEIGHT);
    list->setSelectable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(list);
    connect(list, &DataGroup::selectionChanged, this, &PublicationVersionPicker::chooseRow);
    setVersions({});
}

void PublicationVersionPicker::setVersions(const QList<IssueVersion>& versions) {
    m_versions = versions;
    QVariantList rows;
    for (const IssueVersion& v : versions) rows << v.projectName;
    list->setDataProvider(rows);
    // No versions still give one row's height (48), three give 144, and nine stop at six rows,
    // 288.
    const int shown = std::clamp(int(rows.size()), 1, 6);
    list->setFixedHeight(shown * PublicationVersionItemRenderer::ROW_HEIGHT);
    // The width is fixed, so this fits the popup's height to the new list.
    adjustSize();
}

void PublicationVersionPicker::chooseRow(int row) {
    // Selection changes while the popup is closed, and a row of -1 or past the end, choose
    // nothing.
    if (!isOpen() || row < 0 || row >= m_versions.size()) return;
    // With the names A, B, A a tap on row 2 closes with index 0, since the search starts from the
    // top.
    const QString text = m_versions[row].projectName;
    for (int i = 0; i < m_versions.size(); ++i) {
        if (m_versions[i].projectName == text) {
            close(true, i);
            return;
        }
    }
}

void PublicationVersionPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(BACKGROUND));
    p.drawRoundedRect(rect(), 6, 6);
}
