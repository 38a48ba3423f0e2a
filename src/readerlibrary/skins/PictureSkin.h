#pragma once
// The base of the skins whose face is one or more pictures (icon buttons, the
// customer-look navigation bar). States: "up", "over", "down", "disabled".
//
// The skin tints its pictures once, when its creation completes (the host
// calls creationComplete() when it is first shown, or at once when it gets the
// skin while shown): the colour transform is chosen then from the host's
// inherited text colour and kept for the skin's life. The transform acts on
// the drawn picture only; the catalogue's shared bitmap stays as it is.
#include "platform/ui/Skin.h"
#include "readerlibrary/utils/C.h"
#include <QImage>
#include <optional>

class MultiDpiImageSource;

class PictureSkin : public Skin {
public:
    static inline const QString UP = QStringLiteral("up");
    static inline const QString OVER = QStringLiteral("over");
    static inline const QString DOWN = QStringLiteral("down");
    static inline const QString DISABLED = QStringLiteral("disabled");

    // The smallest size of the host, in layout pixels at 160 dpi.
    virtual QSize minimumSize() const { return {22, 22}; }

    bool isCreationComplete() const { return m_complete; }
    // Runs creationCompleted() once.
    void creationComplete();

    // The transform chosen at creation (none before it completes).
    const std::optional<ColorTransform>& tint() const { return m_tint; }

protected:
    // Chooses the tint; the default tints white to the inherited text colour.
    virtual void creationCompleted();
    void setTint(const ColorTransform& t) { m_tint = t; }

    // Draws the picture of a source for the running density, centred in box at
    // its own size (capped by the box), tinted, at the given opacity.
    void drawPicture(QPainter& p, MultiDpiImageSource* source, const QRect& box, double alpha);
    void drawPicture(QPainter& p, const QImage* image, const QRect& box, double alpha);
    // The picture's size on screen at the application DPI.
    static QSize displaySize(const QImage& image);

    bool isDown() const { return currentState() == DOWN; }
    bool isDisabled() const { return currentState() == DISABLED; }

private:
    const QImage& tinted(const QImage& image);
    bool m_complete = false;
    std::optional<ColorTransform> m_tint;
    // Tinted copy of the last drawn picture, remade when that picture changes.
    qint64 m_cachedKey = 0;
    QImage m_cached;
};
