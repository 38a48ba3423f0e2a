#pragma once
// The tools callout of the annotation bar: the list of the tools the tools
// list offers here (free text, highlighter, pen, eraser; not the symbol
// tool) and the selected tool's settings. Picking a tool makes it AP's current tool.
#include "platform/ui/Callout.h"

class ToolCalloutSelectionRenderer;
class ToolsDetailGroup;

class AnnotationToolsCallout : public Callout {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 280;
    static constexpr int MAX_WIDTH = 400;

    explicit AnnotationToolsCallout(int width = MAX_WIDTH, QWidget* parent = nullptr);

    static QStringList masterList();
    QList<ToolCalloutSelectionRenderer*> toolRows() const { return m_rows; }
    ToolsDetailGroup* toolsDetailGroup = nullptr;
    QString selectedTool() const;
    void selectTool(const QString& tool);

protected:
    void opened() override;

private:
    QList<ToolCalloutSelectionRenderer*> m_rows;
};
