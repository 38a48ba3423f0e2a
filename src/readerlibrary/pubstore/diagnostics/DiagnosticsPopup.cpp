/*
 * Builds one row per line of the test runner and keeps the rows and the two buttons in step with
 * it. Start and Cancel call into the runner, which answers through two signals: a changed line
 * goes to the row at the same index, and the end of a run flips the buttons back. The shared popup
 * outlives being closed, so rows and runner keep their state between openings.
 */
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopup.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include "readerlibrary/components/MaterialButton.h"
#include "readerlibrary/pubstore/diagnostics/DiagnosticsPopupLineItem2.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
QPointer<DiagnosticsPopup>& shared() {
    static QPointer<DiagnosticsPopup> p;
    return p;
}
QString textOr(const QString& key, const QString& english) {
    const QString t = RM::s(key);
    return t.isEmpty() ? english : t;
}
}  // namespace

DiagnosticsPopup::DiagnosticsPopup(QWidget* parent, const DiagnosticsTest::Settings& settings)
    : TitlePopup(parent) {
    title.set(QStringLiteral("Diagnostics"));
    setMinimumWidth(360);
    // A card of the theme's material colour with the theme's text colour on
    // it: without a background style the popup's lines would stand on
    // whatever screen lies beneath.
    setBackgroundColorStyle(Colors::MATERIAL_COLOR.get());
    // The mask keeps the 24 colour bits and arg() pads them to six hex digits: 0x1A2B becomes
    // #001a2b.
    setStyleSheet(QStringLiteral("QLabel{color:#%1;}").arg(Colors::MAIN_TEXT_COLOR.get() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    m_runner = new DiagnosticsTest(settings, this);
    auto* column = new QVBoxLayout(contentGroup());
    testLineItems = new QWidget(contentGroup());
    auto* list = new QVBoxLayout(testLineItems);
    list->setContentsMargins(0, 0, 0, 0);
    for (const DiagnosticsTest::Line& l : m_runner->lines()) {
        auto* item = new DiagnosticsPopupLineItem2(testLineItems);
        item->setTestName(l.testName);
        item->shownName = l.shownName;
        item->pathName = l.pathName;
        list->addWidget(item);
        testArray.insert(l.testName, item);
        // Appended in the runner's order, because lineChanged names a row by its index here;
        // testArray would keep only the last of two rows with the same name.
        m_lines.append(item);
    }
    column->addWidget(testLineItems);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    cancelButton = new MaterialButton(contentGroup());
    cancelButton->setCaption(textOr(QStringLiteral("button.cancel"), QStringLiteral("Cancel")));
    cancelButton->setDisabled(true);
    startButton = new MaterialButton(contentGroup());
    startButton->setCaption(textOr(QStringLiteral("diagnostics.start"), QStringLiteral("Start")));
    row->addWidget(cancelButton);
    row->addWidget(startButton);
    column->addLayout(row);

    connect(startButton, &QAbstractButton::clicked, this, &DiagnosticsPopup::start);
    connect(cancelButton, &QAbstractButton::clicked, this, &DiagnosticsPopup::cancel);
    connect(m_runner, &DiagnosticsTest::lineChanged, this, [this](int index, DiagnosticsTest::Status s) {
        if (index < 0 || index >= m_lines.size()) return;
        // Reset has a call of its own; other values are passed on as numbers and must match the
        // codes 0 to 2 of updateStatus().
        if (s == DiagnosticsTest::Reset)
            m_lines.at(index)->resetStatus();
        else
            m_lines.at(index)->updateStatus(int(s));
    });
    connect(m_runner, &DiagnosticsTest::done, this, [this] {
        startButton->setDisabled(false);
        cancelButton->setDisabled(true);
    });
}

DiagnosticsPopup::~DiagnosticsPopup() = default;

DiagnosticsPopup* DiagnosticsPopup::openShared(const DiagnosticsTest::Settings& settings) {
    // The settings count only when a popup is built; while one exists, a later call reopens it and
    // ignores its argument.
    if (!shared()) {
        shared() = new DiagnosticsPopup(nullptr, settings);
        shared()->setDeleteOnClose(false);
    }
    shared()->open();
    return shared();
}

// Deleting the popup clears the QPointer, so the next openShared() builds a new one; without a
// popup this does nothing.
void DiagnosticsPopup::resetShared() { delete shared().data(); }

void DiagnosticsPopup::start() {
    // The buttons switch first, so that a run ending inside startTest() still leaves them as the
    // done handler sets them.
    startButton->setDisabled(true);
    cancelButton->setDisabled(false);
    m_runner->startTest();
}

void DiagnosticsPopup::cancel() {
    m_runner->cancelTest();
    startButton->setDisabled(false);
    cancelButton->setDisabled(true);
}
