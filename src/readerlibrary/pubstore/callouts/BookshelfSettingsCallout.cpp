/*
 * Offers a short list of day counts and ties the checked entry to one key of a local store. The
 * constructor builds the frame with an empty list; opened() fills that list through buildEntries()
 * and then checks the entry for the stored value. An entry's id in the button group is also its
 * index in m_days, so a click carries what selectEntry() needs to find the day count and write it.
 * Since the texts wrap and the entries arrive late, sizeHint() works out the height from the
 * current width.
 */
#include "readerlibrary/pubstore/callouts/BookshelfSettingsCallout.h"
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include "platform/core/EventDispatcher.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/ui/Density.h"
#include "readerlibrary/catalogue/Pubstore.h"
#include "readerlibrary/skins/FolarioCalloutSkin.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("BookshelfSettingsCallout");
// The mask drops the top byte and the padding keeps six digits, as a style sheet needs: 0x0000FF
// becomes "#0000ff", not "#ff".
QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

QLabel* makeText(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(Density::px(pixelSize));
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:%1;").arg(hex(Colors::MAIN_TEXT_COLOR)));
    return l;
}
}  // namespace

BookshelfSettingsCallout::BookshelfSettingsCallout(QWidget* parent) : Callout(parent) {
    setObjectName(QStringLiteral("bookshelfSettingsCallout"));
    // Escape closes it as a press outside does, before it can reach the view beneath.
    setClosesOnBackKey(true);
    FolarioCalloutSkin::apply(this);
    so = LocalStore::named(AP::RZSTORE);
    setBackgroundColor(Colors::MATERIAL_COLOR.get());
    // The width is set here because sizeHint() derives the height of the wrapped texts from it.
    resize(Density::px(DEFAULT_WIDTH), height());

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int inset = Density::px(FolarioCalloutSkin::BORDER_THICKNESS + 10);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(Density::px(8));
    titleText = makeText(content, QStringLiteral("titleText"),
                         RM::s(QStringLiteral("bookshelf.menu.autoDeleteTitle")), 16, true);
    helpText = makeText(content, QStringLiteral("helpText"),
                        RM::s(QStringLiteral("bookshelf.menu.autoDeleteHelp")), 13, false);
    column->addWidget(titleText);
    column->addWidget(helpText);
    spinner = new QWidget(content);
    spinner->setObjectName(QStringLiteral("spinner"));
    m_entriesLayout = new QVBoxLayout(spinner);
    m_entriesLayout->setContentsMargins(0, Density::px(4), 0, 0);
    m_entriesLayout->setSpacing(0);
    column->addWidget(spinner);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked comes from a click, not from setChecked(), so opened() can check the stored entry
    // without writing to the store.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { selectEntry(id); });
    setContent(content);
}

void BookshelfSettingsCallout::applyLook(QAbstractButton* b) const {
    // The first arg() call fills %1 to %3 with the colours; the second puts the scaled padding
    // into %4.
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-bottom:1px solid %3;"
                       "text-align:left;padding:0 %4px;}"
                       "QPushButton:checked{background:%2;color:#ffffff;font-weight:bold;}")
            .arg(hex(Colors::MAIN_TEXT_COLOR), hex(Colors::BRAND_COLOR),
                 hex(Colors::MAIN_TEXT_COLOR_SUB_COLOR))
            .arg(Density::px(12)));
}

// Replaces the whole list. removeButton() frees the old ids at once, so the new entries can count
// from 0 again while the old buttons wait for their deletion. An empty option list leaves no
// entries.
void BookshelfSettingsCallout::buildEntries() {
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        b->deleteLater();
    }
    m_days.clear();
    const QList<int> options = AP::i()->autoDeleteOptions.get();
    for (int i = 0; i < options.size(); ++i) {
        // The first option means never, whatever number it holds. Options of -1, 7 and 30 put the
        // same three values into m_days, and the second entry's text starts with "7 ".
        const int days = i == 0 ? -1 : options.at(i);
        const QString text = i == 0 ? RM::s(QStringLiteral("bookshelf.menu.autoDeleteNever"))
                                    : QString::number(options.at(i)) + QLatin1Char(' ') +
                                          RM::s(QStringLiteral("bookshelf.menu.autoDeleteDays"));
        auto* b = new QPushButton(text, spinner);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(Density::px(40));
        QFont f = b->font();
        f.setPixelSize(Density::px(15));
        b->setFont(f);
        applyLook(b);
        // The id has to be the index into m_days; without an explicit one the group would hand out
        // ids of its own.
        m_group->addButton(b, i);
        m_entriesLayout->addWidget(b);
        // The callout is on show already: the entry must take its room now.
        b->show();
        m_days << days;
    }
}

QStringList BookshelfSettingsCallout::entryTexts() const {
    QStringList out;
    for (int i = 0; i < m_days.size(); ++i)
        if (QAbstractButton* b = m_group->button(i)) out << b->text();
    return out;
}

QAbstractButton* BookshelfSettingsCallout::entryButton(int index) const { return m_group->button(index); }

// Gives -1 while nothing is checked, as before opened() has built the entries.
int BookshelfSettingsCallout::selectedIndex() const { return m_group->checkedId(); }

// Serves clicks and direct calls alike: after a click the button is checked already, after a
// direct call setChecked() moves the mark. An index outside the list returns before the store is
// touched.
void BookshelfSettingsCallout::selectEntry(int index) {
    if (index < 0 || index >= m_days.size()) return;
    if (QAbstractButton* b = m_group->button(index)) b->setChecked(true);
    so->setValue(Pubstore::KEY_AUTO_DELETE, m_days.at(index));
    if (!so->flush()) Log::warn(TAG, QStringLiteral("the automatic-deletion choice could not be written"));
}

// Swaps the content's share of the base height for the height needed at the real width. If the
// base asks for 220 and the content for 200, 20 belong to the arrow; texts that need 260 at this
// width then give 280.
QSize BookshelfSettingsCallout::sizeHint() const {
    QSize s = Callout::sizeHint();
    QWidget* c = content();
    if (!c || !c->layout()) return s;
    // The wrapped texts need the height for the callout's own width.
    const int arrow = s.height() - c->sizeHint().height();
    const int w = width() > 0 ? width() : Density::px(DEFAULT_WIDTH);
    const int h =
        c->layout()->hasHeightForWidth() ? c->layout()->totalHeightForWidth(w) : c->sizeHint().height();
    s.setHeight(qMax(h, c->layout()->totalMinimumSize().height()) + arrow);
    return s;
}

void BookshelfSettingsCallout::opened() {
    Callout::opened();
    buildEntries();
    // The stored value selects its entry; absent, never, or not offered: the first.
    int selected = 0;
    const QVariant stored = so->value(Pubstore::KEY_AUTO_DELETE);
    bool ok = false;
    // An absent value leaves ok false, and so does one that is no number; both keep the first
    // entry. With entries of -1, 7 and 30 days, a stored 30 selects index 2 and a stored 14 index
    // 0.
    const int value = stored.isValid() ? stored.toInt(&ok) : -1;
    if (ok && value > 0)
        for (int i = 1; i < m_days.size(); ++i)
            if (m_days.at(i) == value) selected = i;
    if (QAbstractButton* b = m_group->button(selected)) b->setChecked(true);
    // The entries have changed the height since the base class opened the callout, so it has to be
    // measured and placed again.
    updateGeometry();
    updatePosition();
    // One frame later the callout announces its new size to its holders.
    QPointer<BookshelfSettingsCallout> self = this;
    QTimer::singleShot(16, this, [self] {
        if (!self) return;
        Event resized(QStringLiteral("resize"), true);
        dispatchEvent(self, resized);
    });
}
