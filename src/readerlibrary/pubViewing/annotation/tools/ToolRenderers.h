#pragma once
// The rows of the annotation tools' lists.
//
// ToolChoiceRenderer: what every row is, a tappable choice that may be
// selected; a release inside it emits clicked(). ToolCalloutSelectionRenderer:
// one tool, its glyph in the icon font at 24, centred; selected it is white
// on MATERIAL_COLOR, otherwise 0x35C4EF on nothing. ToolSettingsColorRenderer:
// one colour, a disc of 0xEDECEB as wide as the row with a disc of the colour
// 4 pixels smaller on it.
#include <QWidget>

class ToolChoiceRenderer : public QWidget {
    Q_OBJECT
public:
    explicit ToolChoiceRenderer(QWidget* parent = nullptr);
    bool selected() const { return m_selected; }
    void setSelected(bool v);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool m_selected = false;
};

class ToolCalloutSelectionRenderer : public ToolChoiceRenderer {
    Q_OBJECT
public:
    static constexpr quint32 GLYPH_COLOR = 0x35C4EF;
    static constexpr quint32 SELECTED_GLYPH_COLOR = 0xFFFFFF;

    explicit ToolCalloutSelectionRenderer(const QString& tool, QWidget* parent = nullptr);
    const QString& tool() const { return m_tool; }
    QSize sizeHint() const override { return {64, 48}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_tool;
};

class ToolSettingsColorRenderer : public ToolChoiceRenderer {
    Q_OBJECT
public:
    static constexpr quint32 RING_COLOR = 0xEDECEB;

    explicit ToolSettingsColorRenderer(quint32 rgb, QWidget* parent = nullptr);
    quint32 color() const { return m_color; }
    QSize sizeHint() const override { return {34, 34}; }
    QSize minimumSizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    quint32 m_color;
};
