/*
 * Places a slideshow left of the middle and, to its right, either texts about the current
 * publication or an advertisement, depending on a state set in the constructor. The slideshow
 * reports the publication it is about to show; it is kept in _currentPub, which feeds both the
 * text fade and the tap on the slides. For the advertisement, control runs from getAdInfo over
 * loadAdInfo and adInfoHandler to assignAd, with a check of the image address in between. A failed
 * request, an unreadable document or an unavailable image leads to the default picture from the
 * assets folder. The labels and adgroup belong to one state each, so shared methods test for them.
 */
#include "readerlibrary/pubstore/views/Showcase.h"

#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/UrlMonitor.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/components/AnimatedGif.h"
#include "readerlibrary/events/PubEvent.h"
#include "readerlibrary/events/ShowUrlEvent.h"
#include "readerlibrary/pubstore/views/ShowcaseSlideshow.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/C.h"
#include "readerlibrary/utils/Colors.h"

#include <QDateTime>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>
#include <QXmlStreamReader>

namespace {
const QString TAG = QStringLiteral("Showcase");
QColor rgb(quint32 c) { return QColor::fromRgb(c & 0xFFFFFF); }

void setColour(QLabel* l, quint32 colour) {
    l->setStyleSheet(QStringLiteral("color:#%1;").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

QLabel* makeLabel(QWidget* parent, int px, bool bold, quint32 colour) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Presses pass through the label to the showcase, which handles taps itself.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    setColour(l, colour);
    // The label owns its effect. onShowcaseWillChangeTo looks it up to fade the text, so a label
    // without one would change at full opacity.
    l->setGraphicsEffect(new QGraphicsOpacityEffect(l));
    return l;
}
}  // namespace

int Showcase::GAP() { return AP::i()->isPhone ? 8 : 16; }

Showcase::Showcase(QWidget* parent) : QWidget(parent) {
    m_state = AP::i()->isKolwenStyle() ? QStringLiteral("QV_STYLE") : QStringLiteral("NORMAL");
    showcaseSlideshow = new ShowcaseSlideshow(this);
    showcaseSlideshow->showcaseWillChangeTo.add(
        [this](const PublicationModelPtr& p) { onShowcaseWillChangeTo(p); }, this);
    const bool phone = AP::i()->isPhone;
    if (m_state == QLatin1String("NORMAL")) {
        titleLabel = makeLabel(this, phone ? 16 : 28, true, Colors::MAIN_TEXT_COLOR);
        issueTagLabel = makeLabel(this, phone ? 13 : 18, false, Colors::brandOn(Colors::MATERIAL_COLOR));
        descriptionLabel = makeLabel(this, phone ? 12 : 15, false, Colors::MAIN_TEXT_COLOR_SUB_COLOR);
    } else {
        adgroup = new QWidget(this);
        // Lets taps on the advertisement reach the showcase, whose mouseReleaseEvent tells the
        // areas apart by their geometry.
        adgroup->setAttribute(Qt::WA_TransparentForMouseEvents);
        adPlaceholder = new QWidget(adgroup);
        adPlaceholder->setAutoFillBackground(true);
        QPalette pal = adPlaceholder->palette();
        pal.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        adPlaceholder->setPalette(pal);
        adImage = new ImageDisplay(adgroup);
        // Picture and GIF stay hidden until assignAd picks one of them; the grey placeholder fills
        // the area meanwhile.
        adImage->hide();
        adGif = new AnimatedGif(adgroup);
        adGif->hide();
        getAdInfo();
    }
    setCursor(Qt::PointingHandCursor);
}

void Showcase::showEvent(QShowEvent*) {
    // The theme may have come after the showcase was made.
    if (!titleLabel) return;
    setColour(titleLabel, Colors::MAIN_TEXT_COLOR);
    // The date stands on the showcase's material fill (paintEvent).
    setColour(issueTagLabel, Colors::brandOn(Colors::MATERIAL_COLOR));
    setColour(descriptionLabel, Colors::MAIN_TEXT_COLOR_SUB_COLOR);
}

void Showcase::setShowcaseModel(const ShowcaseModelPtr& model) {
    m_model = model;
    if (model && showcaseSlideshow) showcaseSlideshow->setPublications(model->pubs, model.get());
}

void Showcase::onShowcaseWillChangeTo(const PublicationModelPtr& pub) {
    // The new publication counts for taps at once, while the texts follow in the middle of the
    // fade, about 250 ms later.
    _currentPub = pub;
    if (m_state != QLatin1String("NORMAL")) return;
    // Two fades at once would set the same opacities against each other.
    if (m_fadeText) m_fadeText->stop();
    // The texts fade out, change, and fade in again.
    auto* fade = new QVariantAnimation(this);
    m_fadeText = fade;
    fade->setDuration(500);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Both handlers share this flag, so each fade changes the text exactly once.
    auto changed = std::make_shared<bool>(false);
    connect(fade, &QVariantAnimation::valueChanged, this, [this, changed](const QVariant& v) {
        const double t = v.toDouble();
        if (t >= 0.5 && !*changed) {
            *changed = true;
            changeText();
        }
        // One run from 0 to 1 serves as fade-out and fade-in: t = 0 gives 1, 0.25 gives 0.5, 0.5
        // gives 0, 0.75 gives 0.5 and 1 gives 1 again.
        const double alpha = t < 0.5 ? 1 - 2 * t : 2 * t - 1;
        for (QLabel* l : {titleLabel, issueTagLabel, descriptionLabel})
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(l->graphicsEffect())) e->setOpacity(alpha);
    });
    connect(fade, &QVariantAnimation::finished, this, [this, changed] {
        // Makes sure the new text appears even if no step at or past the middle was reported.
        if (!*changed) changeText();
        for (QLabel* l : {titleLabel, issueTagLabel, descriptionLabel})
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(l->graphicsEffect())) e->setOpacity(1);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Showcase::changeText() {
    if (!_currentPub || !titleLabel) return;
    const QString title = _currentPub->name();
    // A title with its own line feeds breaks only there.
    titleLabel->setWordWrap(!title.contains(QLatin1Char('\n')));
    titleLabel->setText(title);
    issueTagLabel->setText(_currentPub->issue_tag());
    const QString description = _currentPub->description();
    descriptionLabel->setAlignment((C::hasArabicText(description) ? Qt::AlignRight : Qt::AlignLeft) |
                                   Qt::AlignTop);
    descriptionLabel->setText(description);
    // New texts need other heights, so the labels are placed afresh.
    layoutTexts();
}

void Showcase::resizeEvent(QResizeEvent*) {
    const int W = width(), H = height();
    _labelX = int(std::floor(W / 2.0 + MARGIN_H));
    // In a very narrow showcase this goes negative; the places that use it as a width raise it to
    // 0.
    _labelWidth = qMin(350, int(std::floor(W / 2.0 - 2 * MARGIN_H)));
    _showcaseWidth = qMin(AP::i()->isPhone ? 150 : 380, int(std::floor(W / 2.0 - 2 * MARGIN_H)));
    const int slideH = qMax(0, H - MARGIN_TOP - MARGIN_BOTTOM);
    showcaseSlideshow->resize(int(_showcaseWidth), slideH);
    // Puts the slideshow's right edge on the middle line, because _labelX lies MARGIN_H to the
    // right of it. At W 800 the edge is at 400.
    _showcaseX = _labelX - MARGIN_H - showcaseSlideshow->width();
    showcaseSlideshow->move(_showcaseX, MARGIN_TOP);
    if (adgroup) {
        adgroup->setGeometry(_labelX, MARGIN_TOP, qMax(0, _labelWidth), slideH);
        adPlaceholder->setGeometry(adgroup->rect());
        adImage->setGeometry(adgroup->rect());
        adGif->setGeometry(adgroup->rect());
    }
    layoutTexts();
}

// Stacks the texts from the top, each as tall as it needs at this width. An empty text takes
// neither height nor gap.
void Showcase::layoutTexts() {
    if (!titleLabel) return;
    const int w = qMax(0, _labelWidth);
    const int bottom = height() - MARGIN_BOTTOM;
    int y = MARGIN_TOP;
    for (QLabel* l : {titleLabel, issueTagLabel, descriptionLabel}) {
        int h = l->text().isEmpty() || w == 0 ? 0 : l->heightForWidth(w);
        // A negative answer means that the height doesn't depend on the width, so the size hint
        // decides.
        if (h < 0) h = l->sizeHint().height();
        // Cuts a text to the room left. If 30 pixels remain and the text needs 50, it gets 30, and
        // the ones after it get 0.
        h = qMax(0, qMin(h, bottom - y));
        l->setGeometry(_labelX, y, w, h);
        if (h > 0) y += h + GAP();
    }
}

void Showcase::paintEvent(QPaintEvent*) {
    // A filled background, so that a tap anywhere lands on the showcase.
    QPainter p(this);
    p.fillRect(rect(), rgb(AP::i()->isKolwenStyle() ? 0xFFFFFF : Colors::MATERIAL_COLOR.get()));
}

void Showcase::mousePressEvent(QMouseEvent* e) {
    // Other buttons are left to the parent widget.
    if (e->button() != Qt::LeftButton) return e->ignore();
    m_pressed = true;
}

void Showcase::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();  // goes no further
    // Only a release that follows a left press on the showcase counts as a tap.
    if (!m_pressed) return;
    m_pressed = false;
    const QPoint p = e->position().toPoint();
    // The point of release decides what was tapped, not the point of the press.
    if (showcaseSlideshow->geometry().contains(p)) {
        if (!_currentPub) return;
        PubEvent req(_currentPub, PubEvent::SHOW_PUB_DETAILS, true);
        EventDispatcher::dispatch(this, req);
        return;
    }
    if (adgroup && adgroup->geometry().contains(p)) {
        ShowUrlEvent req(ShowUrlEvent::SHOW_URL, _adClickUrl, false, true);
        EventDispatcher::dispatch(this, req);
    }
}

// ---------------------------------------------------------------- advertisement

QString Showcase::adRequestUrl(const QString& adUrl, const QString& appName, qint64 unixSeconds) {
    if (appName != QLatin1String("qv")) return adUrl;
    // The time stamp is a parameter of its own: "?" starts the query when
    // the address has none yet.
    const QChar joiner = adUrl.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    // "ad.xml" becomes "ad.xml?ts=1000" and "ad.xml?x=1" becomes "ad.xml?x=1&ts=1000". A time that
    // changes each second makes the address differ between requests.
    return adUrl + joiner + QStringLiteral("ts=") + QString::number(qint32(unixSeconds));
}

// Takes the first Image and the first Link element without a namespace, at any depth. The document
// is read to its end, so an error after both were found still gives false, and the outputs are
// then left untouched. A missing element gives an empty text and still counts as success. Either
// output pointer may be null.
bool Showcase::parseAdDocument(const QByteArray& xml, QString* image, QString* link) {
    QXmlStreamReader r(xml);
    QString img, lnk;
    bool haveImg = false, haveLink = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (!haveImg && r.name() == QLatin1String("Image") && r.namespaceUri().isEmpty()) {
            haveImg = true;
            img = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (!haveLink && r.name() == QLatin1String("Link") && r.namespaceUri().isEmpty()) {
            haveLink = true;
            lnk = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        }
    }
    if (r.hasError()) return false;
    if (image) *image = img;
    if (link) *link = lnk;
    return true;
}

QString Showcase::fallbackAdUrl() {
    return QUrl::fromLocalFile(QDir(AP::i()->assetsDir).filePath(QStringLiteral("default_ad.png")))
        .toString();
}

void Showcase::getAdInfo() {
    if (!AP::i()->storefrontAdUrl.isEmpty()) return loadAdInfo();
    // Without an address yet, the request waits for an update of the app properties and tests the
    // address again then.
    AP::i()->appPropertiesUpdated.addOnce(
        [this] {
            if (!AP::i()->storefrontAdUrl.isEmpty()) loadAdInfo();
        },
        this);
}

void Showcase::loadAdInfo() {
    if (m_adRequested) return;
    // Set before the request goes out, so that a further call returns at once and does not load
    // twice.
    m_adRequested = true;
    ++m_adRequests;
    const QString url =
        adRequestUrl(AP::i()->storefrontAdUrl, AP::i()->appName, QDateTime::currentSecsSinceEpoch());
    auto* request = new HttpRequest(this);
    m_adRequest = request;
    request->setIdleTimeout(30000);
    connect(request, &HttpRequest::finished, this, [this, request](const HttpResult& r) {
        // The request is still emitting its signal here, so it is deleted later from the event
        // loop and not on the spot.
        request->deleteLater();
        adInfoHandler(r.ok(), r.body);
    });
    request->get(QUrl(url));
}

void Showcase::adInfoHandler(bool ok, const QByteArray& body) {
    Log::info(TAG, QStringLiteral("adInfoHandler() ") +
                       (ok ? QStringLiteral("success") : QStringLiteral("failure")));
    if (!ok || body.isEmpty()) {
        Log::info(TAG, QStringLiteral("adInfoHandler() no data"));
        return assignAd(fallbackAdUrl());
    }
    QString image, link;
    if (!parseAdDocument(body, &image, &link)) return assignAd(fallbackAdUrl());
    _adClickUrl = QString();
    // Accepts "https" as well, since that begins with the same letters. An empty text from a
    // document without an image fails here too.
    if (!image.startsWith(QLatin1String("http"))) return assignAd(fallbackAdUrl());
    auto* probe = new UrlMonitor(QUrl(image), this);
    m_probe = probe;
    connect(probe, &UrlMonitor::status, this, [this, probe, image, link](bool available) {
        if (m_probe != probe) return;  // only the first report counts
        m_probe = nullptr;
        probe->stop();
        // The probe is in the middle of its own signal, so its deletion has to wait for the event
        // loop.
        probe->deleteLater();
        // The link is kept even if the image is unavailable, so a tap on the default picture still
        // leads to it.
        _adClickUrl = link;
        assignAd(available ? image : fallbackAdUrl());
    });
    probe->start();
}

void Showcase::assignAd(const QString& url) {
    m_assignedAd = url;
    // Hiding both first means that a later address of the other kind does not leave the old
    // picture showing.
    adImage->hide();
    adGif->hide();
    // The test looks anywhere in the address, so "ad.gif?x=1" with its query counts as a GIF too.
    if (url.contains(QLatin1String(".gif"))) {
        adGif->setSource(url);
        adGif->show();
    } else {
        adImage->setSource(url);
        adImage->show();
    }
    adPlaceholder->hide();
}
