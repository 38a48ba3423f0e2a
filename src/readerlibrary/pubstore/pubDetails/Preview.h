#pragma once
// The cover area of the issue details popup: leafs through the preview
// pictures that the publisher lists in "preview_manifest.xml" beside the
// issue, with a page indicator and two turners; shows the showcase
// picture alone ("SINGLE") when there is no usable manifest.
//
// The manifest: any root element; its attribute LeftToRightReading equal to
// "false" (any case) means right to left; its child elements PreviewImage,
// in order, name the pictures relative to the base URL. The first
// picture is always the file of the device's DPI class ("1_160dpi.png",
// "1_240dpi.png", "1@2x.png", "1@3x.png", "1@4x.png"). A manifest that is
// not well-formed, larger than MAX_MANIFEST_BYTES, or whose entries are not
// plain relative names counts as missing (or loses those entries).
//
// When the first picture fails to load, the pager walks on, once, along the
// first picture, the showcase URL and the base URL followed by
// "showcase.png", skipping a source equal to the failed one.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include "platform/core/Bindable.h"

class HttpRequest;
class ImageDisplay;
class PublicationModel;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class SimpleButton;
class Spinner;

class Preview : public QWidget {
    Q_OBJECT
public:
    static inline const QString PREVIEW = QStringLiteral("PREVIEW");
    static inline const QString SINGLE = QStringLiteral("SINGLE");
    static inline const QString MANIFEST_NAME = QStringLiteral("preview_manifest.xml");
    static constexpr qint64 MAX_MANIFEST_BYTES = 256 * 1024;
    static constexpr int MAX_PICTURES = 200;
    static constexpr int FADE_MS = 150;

    explicit Preview(QWidget* parent = nullptr);
    ~Preview() override;

    std::shared_ptr<PublicationModel> pub() const { return m_pub; }
    // Starts the manifest request (once; a pager serves one issue).
    void setPub(const std::shared_ptr<PublicationModel>& pub);

    QString currentState() const { return m_state; }
    const QStringList& imageList() const { return m_imageList; }
    int currentIndex() const { return m_currentIndex; }
    int maxIndex() const { return m_maxIndex; }
    bool isArabic() const { return m_isArabic; }
    Bindable<QString> currentSource{this, QStringLiteral("currentSource")};
    // True once the manifest answer (or its failure) was handled.
    bool manifestHandled() const { return m_manifestHandled; }

    // The first picture's file name for a DPI class.
    static QString firstPictureFor(int dpiClass);
    // What a manifest says: the direction and the pictures (base URL
    // prepended, the first replaced by the DPI-class file). False when the
    // text is not a well-formed XML document.
    static bool parseManifest(const QByteArray& xml, const QString& baseUrl, int dpiClass, bool* rightToLeft,
                              QStringList* pictures);

    void turnLeftClicked();
    void turnRightClicked();

    int size() const { return m_size; }
    QSize sizeHint() const override;

    // Parts (for the popup's layout and for tests).
    ImageDisplay* img = nullptr;
    Spinner* spinner = nullptr;
    QWidget* pageIndicator = nullptr;
    QLabel* pageIndicatorLbl = nullptr;
    SimpleButton* turnLeft = nullptr;
    SimpleButton* turnRight = nullptr;

private:
    void onManifest(bool ok, const QByteArray& body);
    void showSingle();
    void setState(const QString& state);
    void updateTurners();
    void turn(int step);
    void onFadeOutDone();
    void onLoaded();
    void onFailed(const QString& source);
    static void setTurnerEnabled(SimpleButton* b, bool on);

    std::shared_ptr<PublicationModel> m_pub;
    QString m_state = PREVIEW;
    QStringList m_imageList;
    int m_currentIndex = 0;
    int m_maxIndex = 0;
    bool m_isArabic = false;
    bool m_manifestHandled = false;
    // The walk of sources for the first picture: 0 first picture, 1
    // showcase URL, 2 base URL + "showcase.png"; 3 when all failed.
    int m_fallbackStep = 0;
    bool m_fading = false;
    int m_size = 300;
    QPointer<HttpRequest> m_request;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPropertyAnimation* m_fadeOut = nullptr;
    QPropertyAnimation* m_fadeIn = nullptr;
};
