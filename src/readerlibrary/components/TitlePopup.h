#pragma once
// A popup with a title line above its content, drawn by TitlePopupSkin.
// The base of the diagnostics popup and of the update popups.
#include "platform/ui/Skin.h"
#include "readerlibrary/components/GenericPopupContainer.h"
#include <QLabel>
#include <memory>

class TitlePopup;

// Parts: chrome (everything, hidden in the closed states), background (filled
// with the host's "backgroundColor" style at its "backgroundAlpha", hidden
// while the host has no such style), title with titleLbl (font size 24,
// aligned by the host's titleAlign), contentGroup. Padding 10.
// States: "normal", "disabled" (alpha 0.5), "closed", "disabledAndClosed".
class TitlePopupSkin : public Skin {
public:
    static constexpr int PADDING = 10;
    explicit TitlePopupSkin(TitlePopup* host);

    QWidget* chrome = nullptr;
    QWidget* title = nullptr;
    QLabel* titleLbl = nullptr;
    QWidget* contentGroup = nullptr;

    // Takes the host's title, alignment and background style.
    void refreshFromHost();
    void commitCurrentState() override;
    void paint(QPainter& painter, const QRect& rect) override;
    bool backgroundShown() const { return m_backgroundShown; }

private:
    bool m_backgroundShown = false;
};

class TitlePopup : public GenericPopupContainer {
    Q_OBJECT
public:
    explicit TitlePopup(QWidget* parent = nullptr);
    ~TitlePopup() override;

    Bindable<QString> title{this, QStringLiteral("title")};
    Bindable<QString> titleAlign{this, QStringLiteral("titleAlign"), {}, QStringLiteral("left")};

    TitlePopupSkin* skin() const { return m_skin.get(); }
    // Where subclasses put their content.
    QWidget* contentGroup() const { return m_skin->contentGroup; }

    // Style of the background: 0xRRGGBB and alpha; unset hides the background.
    void setBackgroundColorStyle(std::optional<quint32> rgb, double alpha = 1.0);
    std::optional<quint32> backgroundColorStyle() const { return m_background; }
    double backgroundAlphaStyle() const { return m_backgroundAlpha; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;
    void opened() override;

private:
    void updateSkinState();
    std::unique_ptr<TitlePopupSkin> m_skin;
    std::optional<quint32> m_background;
    double m_backgroundAlpha = 1.0;
};
