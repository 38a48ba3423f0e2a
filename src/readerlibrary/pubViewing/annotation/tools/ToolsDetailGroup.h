#pragma once
// The settings of one annotation tool, as its entry in the tools list
// (AnnotationTools) describes them: for a stroke sample a sample dot, a size
// slider and the tool's palette (an empty space where it has none, as the
// eraser); for a text sample a sample text, a bar of the three text sizes and
// the tool's palette. The controls write the AP settings the entry names.
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class ToolSettingsColorRenderer;

// The sample of a drawing tool: a filled disc of the tool's size and colour.
class ToolSampleGraphic : public QWidget {
    Q_OBJECT
public:
    explicit ToolSampleGraphic(QWidget* parent = nullptr);
    void setSample(double diameter, quint32 rgb, double alpha);
    double diameter() const { return m_diameter; }
    quint32 sampleColor() const { return m_color; }
    double sampleAlpha() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_diameter = 0;
    quint32 m_color = 0;
    double m_alpha = 1;
};

class ToolsDetailGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int MIN_SIZE = 2;
    static constexpr int MAX_SIZE = 60;

    explicit ToolsDetailGroup(QWidget* parent = nullptr);

    QString currentTool() const { return m_state; }
    // Shows that tool's settings (the same value changes nothing).
    void setCurrentTool(const QString& tool);

    ToolSampleGraphic* sampleGraphic = nullptr;
    QLabel* sampleText = nullptr;
    QSlider* horizontalBar = nullptr;
    QWidget* textSize = nullptr;  // the three text size buttons
    QWidget* colorList = nullptr;

    QList<ToolSettingsColorRenderer*> colorRows() const { return m_colorRows; }
    // The selected colour of the list; nullopt-like -1 when none.
    qint64 selectedColor() const;
    QList<QPushButton*> textSizeButtons() const { return m_sizeButtons; }
    int selectedTextSizeIndex() const;
    void selectColor(quint32 rgb);

signals:
    // The shown controls or their sizes changed (the callout fits itself again).
    void contentChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void enterState(const QString& state);
    void refresh();
    void showColors(const QList<quint32>& colors);
    void textSizeClicked(int index);

    QString m_state;
    QHBoxLayout* m_colorLayout = nullptr;
    QWidget* m_colorSpacer = nullptr;
    QList<ToolSettingsColorRenderer*> m_colorRows;
    QList<quint32> m_shownColors;
    QList<QPushButton*> m_sizeButtons;
    int m_lastSizeIndex = -1;
    bool m_updating = false;
};
