#pragma once
// The container renderers of the store grid and the letter header of the
// alphabetical lists.
//
// TabletContainerItemRenderer: a tile with a stack of up to three covers of
// the container's members (newest in front) and the name under them;
// DesktopContainerItemRenderer the same at desktop size with the showcase
// pictures. Covers load through the storefront image cache; a remote cover
// that fails is tried once more with the plain "bookshelf.png" or
// "showcase.png" of its folder. PhoneContainerItemRenderer: a row with the
// top issue's cover, the name and an arrow. A tap on either sends a bubbling
// "SHOW_CONTAINER" with the container's id.
#include <QWidget>
#include "platform/ui/DataGroup.h"
#include "readerlibrary/models/ContainerBase.h"

class ImageDisplay;
class QLabel;

class TabletContainerItemRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    explicit TabletContainerItemRenderer(QWidget* parent = nullptr);
    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }

    ContainerBasePtr container() const { return m_container; }
    // The stack images (nullptr when the stack does not use one).
    ImageDisplay* imageFront() const { return m_front; }
    ImageDisplay* imageMiddle() const { return m_middle; }
    ImageDisplay* imageBack() const { return m_back; }
    QLabel* label() const { return m_label; }
    // The fallback address of a failed cover: its last segment replaced by
    // "bookshelf.png" or "showcase.png" (by what the failure text names), else kept.
    static QString fallbackFor(const QString& failedUrl, const QString& error);

protected:
    virtual QString getPubImageSource(const std::shared_ptr<PublicationModel>& pub) const;
    int iconWidth = 140;
    int iconHeight = 150;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    QSize sizeHint() const override;

private:
    void createImages();
    ImageDisplay* setImage(ImageDisplay*& slot, const std::shared_ptr<PublicationModel>& pub);
    void dropImage(ImageDisplay*& slot);
    void layoutStack();
    QVariant m_data;
    ContainerBasePtr m_container;
    ImageDisplay* m_front = nullptr;
    ImageDisplay* m_middle = nullptr;
    ImageDisplay* m_back = nullptr;
    QLabel* m_label;
    bool m_pressed = false;
};

class DesktopContainerItemRenderer : public TabletContainerItemRenderer {
    Q_OBJECT
public:
    explicit DesktopContainerItemRenderer(QWidget* parent = nullptr);

protected:
    QString getPubImageSource(const std::shared_ptr<PublicationModel>& pub) const override;
};

class PhoneContainerItemRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    explicit PhoneContainerItemRenderer(QWidget* parent = nullptr);
    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    ImageDisplay* icon() const { return m_icon; }
    QLabel* label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QVariant m_data;
    ImageDisplay* m_icon;
    QLabel* m_label;
    QImage m_arrow;
    bool m_pressed = false;
};

// A letter header: 44 high, a filled bar with a shadow and the letter.
class AlphaSectionHeaderRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    static constexpr int HEIGHT = 44;
    explicit AlphaSectionHeaderRenderer(QWidget* parent = nullptr);
    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    QLabel* sectionNameLabel;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QVariant m_data;
};
