/*
 * Builds the small form in which a label's text is typed and turns its widgets' signals into the
 * callout's own. Each change in the text area is passed on through textEdited, while the two
 * buttons end the session through close, and only OK hands the text over as data.
 */
#include "readerlibrary/pubViewing/annotation/TextEntryCallout.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "readerlibrary/utils/RM.h"

namespace {
// Looks the key up in RM first; an empty result selects the fallback, which the caller has already
// translated with tr.
QString localized(const char* key, const QString& fallback) {
    const QString s = RM::s(QString::fromLatin1(key));
    return s.isEmpty() ? fallback : s;
}
}  // namespace

TextEntryCallout::TextEntryCallout(QWidget* parent) : Callout(parent) {
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(10);
    textarea = new QPlainTextEdit(content);
    textarea->setObjectName(QStringLiteral("annotationTextArea"));
    textarea->setFixedSize(260, 90);
    textarea->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; color: black; font-size: 16px;"
                       " border: 1px solid #888; border-radius: 4px; }"));
    column->addWidget(textarea);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancelBtn = new QPushButton(localized("button.cancel", tr("Cancel")), content);
    okBtn = new QPushButton(localized("button.confirm", tr("OK")), content);
    for (QPushButton* b : {cancelBtn, okBtn}) {
        b->setMinimumSize(90, 34);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: #5a5a5a; color: white; border: none;"
                           " border-radius: 4px; font-size: 15px; padding: 4px 12px; }"));
        row->addWidget(b);
    }
    // Both buttons got the same sheet in the loop, so swapping its one background colour is enough
    // to set OK apart. The replace finds nothing if the grey in the loop is changed without
    // changing it here.
    okBtn->setStyleSheet(okBtn->styleSheet().replace(QStringLiteral("#5a5a5a"), QStringLiteral("#3498db")));
    column->addLayout(row);
    setContent(content);
    setDeleteOnClose(true);
    connect(textarea, &QPlainTextEdit::textChanged, this, [this] { emit textEdited(text()); });
    connect(okBtn, &QPushButton::clicked, this, [this] { close(true, text()); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { close(false); });
}

QString TextEntryCallout::text() const { return textarea->toPlainText(); }

// setPlainText fires textChanged, so filling the area from code also emits textEdited, just as
// typing does.
void TextEntryCallout::setText(const QString& t) { textarea->setPlainText(t); }

void TextEntryCallout::opened() { textarea->setFocus(); }
