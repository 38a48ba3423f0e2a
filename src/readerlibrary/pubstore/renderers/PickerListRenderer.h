#pragma once
// The entries of the storefront's container picker: the container's picture
// when it has one, else its name in capitals; the selected entry is marked.
// PickerListRenderer is the stock look, KolwenPickerListRenderer the customer
// look (200 wide on phones, 250 elsewhere).
//
// A picture that loaded is kept as a PNG file in the picker cache folder
// (AP::pickerCacheFolder) under the last segment of its address and read from
// there on later showings. A name that could leave that folder is not used
// (the picture then always comes from the network), and only a complete
// picture is written, never over an existing file.
#include <QWidget>
#include "platform/ui/DataGroup.h"
#include "readerlibrary/models/ContainerBase.h"

class ImageDisplay;
class QLabel;

class PickerListRenderer : public QWidget, public DataRenderer {
    Q_OBJECT
public:
    explicit PickerListRenderer(QWidget* parent = nullptr);
    void setData(const QVariant& data) override;
    QVariant data() const override { return m_data; }
    void setSelected(bool selected) override;
    bool isSelected() const { return m_selected; }

    ContainerBasePtr entity() const { return m_entity; }
    ImageDisplay* img() const { return m_img; }
    QLabel* lbl() const { return m_lbl; }
    // The cached file of an image address, or "" when its name is not safe.
    static QString cachePathFor(const QString& imageUrl);

protected:
    QString getSource() const;
    void img_completeHandler(const QString& source);
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    virtual bool kolwen() const { return false; }
    quint32 g1 = 0, g2 = 0;

    QVariant m_data;
    ContainerBasePtr m_entity;
    ImageDisplay* m_img;
    QLabel* m_lbl;
    bool m_selected = false;
};

class KolwenPickerListRenderer : public PickerListRenderer {
    Q_OBJECT
public:
    explicit KolwenPickerListRenderer(QWidget* parent = nullptr);
    static int entryWidth();

protected:
    bool kolwen() const override { return true; }
    void paintEvent(QPaintEvent*) override;
};
