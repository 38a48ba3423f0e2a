#pragma once
// The header of the storefront: the cover slideshow of the showcase issues
// left of the centre line and, right of it, the title, issue tag and
// description of the issue on show. In the customer look an advertisement
// banner takes the texts' place: its picture and link come from the
// storefront advertisement document (AP::storefrontAdUrl), requested once.
//
// A tap on the slideshow asks for the details popup of the issue on show
// ("showPublicationDetails"); a tap on the banner for its link ("showUrl").
#include <QPointer>
#include <QWidget>
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/models/ShowcaseModel.h"

class AnimatedGif;
#include "platform/core/HttpRequest.h"
class ImageDisplay;
class QLabel;
#include <QVariantAnimation>
class ShowcaseSlideshow;
#include "platform/core/UrlMonitor.h"

class Showcase : public QWidget {
    Q_OBJECT
public:
    static constexpr int MARGIN_H = 16;
    static constexpr int MARGIN_TOP = 32;
    static constexpr int MARGIN_BOTTOM = 32;
    static int GAP();

    explicit Showcase(QWidget* parent = nullptr);

    ShowcaseModelPtr showcaseModel() const { return m_model; }
    void setShowcaseModel(const ShowcaseModelPtr& model);

    // "NORMAL" or "QV_STYLE", fixed when the showcase is made.
    QString currentState() const { return m_state; }
    PublicationModelPtr currentPub() const { return _currentPub; }
    QString adClickUrl() const { return _adClickUrl; }

    ShowcaseSlideshow* showcaseSlideshow;
    QLabel* titleLabel = nullptr;
    QLabel* issueTagLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QWidget* adgroup = nullptr;
    QWidget* adPlaceholder = nullptr;
    ImageDisplay* adImage = nullptr;
    AnimatedGif* adGif = nullptr;

    int labelX() const { return _labelX; }
    int labelWidth() const { return _labelWidth; }
    int showcaseX() const { return _showcaseX; }
    int showcaseWidth() const { return int(_showcaseWidth); }

    // The advertisement request address for an address and an application name.
    static QString adRequestUrl(const QString& adUrl, const QString& appName, qint64 unixSeconds);
    // Reads an advertisement document: the first Image and Link texts
    // (trimmed); false when it is not well-formed XML.
    static bool parseAdDocument(const QByteArray& xml, QString* image, QString* link);
    // The fallback banner picture, as a file URL.
    static QString fallbackAdUrl();
    // The address the banner shows now ("" until one was assigned).
    QString assignedAd() const { return m_assignedAd; }
    // How many advertisement requests this showcase sent.
    int adRequests() const { return m_adRequests; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void onShowcaseWillChangeTo(const PublicationModelPtr& pub);
    void changeText();
    void getAdInfo();
    void loadAdInfo();
    void adInfoHandler(bool ok, const QByteArray& body);
    void assignAd(const QString& url);
    void layoutTexts();

    ShowcaseModelPtr m_model;
    QString m_state;
    PublicationModelPtr _currentPub;
    QString _adClickUrl;
    int _labelX = 0;
    int _labelWidth = 0;
    int _showcaseX = 0;
    double _showcaseWidth = 0;
    QPointer<QVariantAnimation> m_fadeText;
    QPointer<HttpRequest> m_adRequest;
    QPointer<UrlMonitor> m_probe;
    bool m_adRequested = false;
    int m_adRequests = 0;
    QString m_assignedAd;
    bool m_pressed = false;
};
