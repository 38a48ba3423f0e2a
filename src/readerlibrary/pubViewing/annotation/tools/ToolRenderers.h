#pragma once
// The rows of the annotation tools' lists.
//
// ToolCalloutSelectionRenderer: one tool, its glyph in the icon font at 24,
// centred; selected it is white on MATERIAL_COLOR, otherwise 0x35C4EF on
// nothing. ToolSettingsColorRenderer: one colour, a disc of 0xEDECEB as wide
// as the row with a disc of the colour 4 pixels smaller on it.
#include <QWidget>

class ToolCalloutSelectionRenderer : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 GLYPH_COLOR = 0x35C4EF;
    static constexpr quint32 SELECTED_GLYPH_COLOR = 0xFFFFFF;

    explicit ToolCalloutSelectionRenderer(const QString& tool, QWidget* parent = nullptr);
    const QString& tool() const { return m_tool; }
    bool selected() const { return m_selected; }
    void setSelected(bool v);
    QSize sizeHint() const override { return {64, 48}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString m_tool;
    bool m_selected = false;
};

class ToolSettingsColorRenderer : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 RING_COLOR = 0xEDECEB;

    explicit ToolSettingsColorRenderer(quint32 rgb, QWidget* parent = nullptr);
    quint32 color() const { return m_color; }
    bool selected() const { return m_selected; }
    void setSelected(bool v);
    QSize sizeHint() const override { return {34, 34}; }
    QSize minimumSizeHint() const override { return {30, 30}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    quint32 m_color;
    bool m_selected = false;
};
