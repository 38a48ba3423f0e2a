/*
 * Lists the tools that AnnotationTools offers for the callout in a row of choices, with the
 * settings of the picked one below. A click goes through selectTool(), which marks the choice,
 * stores the tool in AP and hands it to the ToolsDetailGroup. The group reports changed content
 * back, and the callout then fits its size and place to it. The first selection comes from AP at
 * construction.
 */
#include "readerlibrary/pubViewing/annotation/tools/AnnotationToolsCallout.h"
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include "readerlibrary/annotationTools/AnnotationTools.h"
#include "readerlibrary/pubViewing/annotation/tools/ToolRenderers.h"
#include "readerlibrary/pubViewing/annotation/tools/ToolsDetailGroup.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"

AnnotationToolsCallout::AnnotationToolsCallout(int width, QWidget* parent) : Callout(parent) {
    setClosesOnPressOutside(true);
    setClosesOnBackKey(true);
    setDeleteOnClose(false);
    // A width beyond the limits is pulled to the nearer one: 250 becomes 280 and 900 becomes 400.
    // The callout and its content are both fixed to the result, so they agree.
    const int w = std::clamp(width, MIN_WIDTH, MAX_WIDTH);
    setMaxWidth(w);
    setFixedWidth(w);
    setBackgroundColor(Colors::BACKGROUND_COLOR.get());
    auto* content = new QWidget;
    content->setFixedWidth(w);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* list = new QWidget(content);
    list->setObjectName(QStringLiteral("masterList"));
    auto* row = new QHBoxLayout(list);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const QString& tool : masterList()) {
        auto* r = new ToolCalloutSelectionRenderer(tool, list);
        r->setMinimumHeight(48);
        row->addWidget(r);
        m_rows.append(r);
        // The lambda keeps its own copy of the name, because the list from masterList() is a
        // temporary that is gone after the loop.
        connect(r, &ToolCalloutSelectionRenderer::clicked, this, [this, tool] { selectTool(tool); });
    }
    column->addWidget(list);
    toolsDetailGroup = new ToolsDetailGroup(content);
    column->addWidget(toolsDetailGroup);
    setContent(content);
    // Shown and hidden controls settle their sizes with the next layout pass:
    // the callout fits itself after it.
    connect(toolsDetailGroup, &ToolsDetailGroup::contentChanged, this, [this, content] {
        QTimer::singleShot(0, this, [this, content] {
            content->adjustSize();
            adjustSize();
            // A change can also be reported while the callout is closed, and placing it is then
            // left to opened().
            if (isOpen()) updatePosition();
        });
    });
    // The list starts at AP's tool.
    const QString current = AP::i()->currentTool();
    // A current tool without a row here leaves every row unselected, and selectedTool() then
    // returns an empty string.
    for (ToolCalloutSelectionRenderer* r : std::as_const(m_rows)) r->setSelected(r->tool() == current);
    // The group entered the highlighter in its own constructor, so this call changes nothing when
    // that is AP's tool.
    toolsDetailGroup->setCurrentTool(current);
}

QStringList AnnotationToolsCallout::masterList() { return AnnotationTools::calloutTools(); }

QString AnnotationToolsCallout::selectedTool() const {
    for (ToolCalloutSelectionRenderer* r : m_rows)
        if (r->selected()) return r->tool();
    return {};
}

void AnnotationToolsCallout::selectTool(const QString& tool) {
    // A name outside the list is ignored entirely, so the rows, AP and the settings group stay in
    // step.
    if (!masterList().contains(tool)) return;
    for (ToolCalloutSelectionRenderer* r : std::as_const(m_rows)) r->setSelected(r->tool() == tool);
    AP::i()->setCurrentTool(tool);
    toolsDetailGroup->setCurrentTool(tool);
}

void AnnotationToolsCallout::opened() {
    setBackgroundColor(Colors::BACKGROUND_COLOR.get());
    adjustSize();
    updatePosition();
}
