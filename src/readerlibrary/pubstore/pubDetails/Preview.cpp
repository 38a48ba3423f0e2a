/*
 * Shows the pictures of one issue, one at a time, with a fade between them. setPub requests the
 * manifest, onManifest turns it into the picture list or falls back to a single picture, and
 * setting currentSource makes the image load. The image answers through onLoaded, which fades it
 * in, or onFailed, which tries the next source for the first picture. A turn runs in order: fade
 * out, new source, load, fade in; m_fading blocks further turns until that ends or the load fails.
 */
#include "readerlibrary/pubstore/pubDetails/Preview.h"
#include <QUrl>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Density.h"
#include "platform/ui/ImageDisplay.h"
#include "readerlibrary/components/IconFont.h"
#include "readerlibrary/components/SimpleButton.h"
#include "readerlibrary/components/Spinner.h"
#include "readerlibrary/models/PublicationModel.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/Colors.h"
#include "readerlibrary/utils/RM.h"

namespace {
const QString TAG = QStringLiteral("Preview");
const QChar LEFT_GLYPH(0xF053);
const QChar RIGHT_GLYPH(0xF054);

// Tests one spelling of a name as it stands. Refusing every colon rules out schemes and drive
// letters, and refusing a leading slash also rules out "//host" forms.
bool isPlainRelativeText(const QString& name) {
    if (name.isEmpty() || name.size() > 512) return false;
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    // Only a whole path part of two dots is refused: "a/../b.png" fails, while "a..b.png" passes.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c.unicode() < 32) return false;
    return true;
}

// A picture name the manifest may give: a plain relative path below the
// issue's base URL (no scheme, no absolute path, no "..", no
// backslash). A server or the network stack may decode percent escapes on
// the way ("%2e%2e/x.png" is "../x.png"), so the name must be plain in every
// decoded form, down to one with no escape left.
bool isPlainRelativeName(const QString& name) {
    QString form = name;
    // Each pass checks the name and then removes one layer of escapes. "%252e%252e/x.png" becomes
    // "%2e%2e/x.png", then "../x.png", which the third pass refuses. The last pass must find
    // nothing more to decode, so at most three layers are accepted.
    for (int pass = 0; pass < 4; ++pass) {
        if (!isPlainRelativeText(form)) return false;
        const QString decoded = QUrl::fromPercentEncoding(form.toUtf8());
        if (decoded == form) return true;
        form = decoded;
    }
    return false;  // escapes nested deeper than any real name has
}

QString hex(quint32 c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }
}  // namespace

Preview::Preview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cover"));
    m_size = AP::i()->isPhone ? 200 : 300;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Density::px(6));

    auto* pictureArea = new QWidget(this);
    pictureArea->setFixedSize(Density::px(m_size), Density::px(m_size));
    img = new ImageDisplay(pictureArea);
    img->setObjectName(QStringLiteral("img"));
    img->setGeometry(0, 0, Density::px(m_size), Density::px(m_size));
    // Both animations drive this one effect, so a fade changes the picture but not the spinner,
    // which is a sibling of the image.
    m_opacity = new QGraphicsOpacityEffect(img);
    m_opacity->setOpacity(1.0);
    img->setGraphicsEffect(m_opacity);
    spinner = new Spinner(pictureArea);
    spinner->move((pictureArea->width() - spinner->sizeHint().width()) / 2,
                  (pictureArea->height() - spinner->sizeHint().height()) / 2);
    spinner->resize(spinner->sizeHint());
    // Spins from the start, covering the wait for the manifest as well as for the first picture.
    spinner->spin.set(true);
    column->addWidget(pictureArea, 0, Qt::AlignHCenter);

    pageIndicator = new QWidget(this);
    pageIndicator->setObjectName(QStringLiteral("pageIndicator"));
    auto* row = new QHBoxLayout(pageIndicator);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Density::px(16));
    auto makeTurner = [this](QChar glyph, const QString& name) {
        auto* b = new SimpleButton(pageIndicator);
        b->setObjectName(name);
        b->setFont(IconFont::font(Density::px(20)));
        b->setText(glyph);
        b->setAlignment(Qt::AlignCenter);
        b->setFixedSize(Density::px(40), Density::px(32));
        return b;
    };
    turnLeft = makeTurner(LEFT_GLYPH, QStringLiteral("turnLeft"));
    turnRight = makeTurner(RIGHT_GLYPH, QStringLiteral("turnRight"));
    pageIndicatorLbl = new QLabel(pageIndicator);
    pageIndicatorLbl->setObjectName(QStringLiteral("pageIndicatorLbl"));
    pageIndicatorLbl->setAlignment(Qt::AlignCenter);
    QFont f = pageIndicatorLbl->font();
    f.setPixelSize(Density::px(14));
    pageIndicatorLbl->setFont(f);
    pageIndicatorLbl->setStyleSheet(QStringLiteral("color:%1;").arg(hex(Colors::MAIN_TEXT_COLOR)));
    row->addStretch(1);
    row->addWidget(turnLeft);
    row->addWidget(pageIndicatorLbl);
    row->addWidget(turnRight);
    row->addStretch(1);
    column->addWidget(pageIndicator);
    // The indicator shows once the first picture has faded in. Its room is
    // kept while it is hidden, so that the picture never moves: a picture
    // that moved under its fade effect would be drawn where it was before,
    // cut off at the bottom.
    QSizePolicy indicatorPolicy = pageIndicator->sizePolicy();
    indicatorPolicy.setRetainSizeWhenHidden(true);
    pageIndicator->setSizePolicy(indicatorPolicy);
    pageIndicator->hide();
    connect(turnLeft, &SimpleButton::clicked, this, &Preview::turnLeftClicked);
    connect(turnRight, &SimpleButton::clicked, this, &Preview::turnRightClicked);
    // Both stay off until updateTurners knows the number of pictures.
    setTurnerEnabled(turnLeft, false);
    setTurnerEnabled(turnRight, false);

    m_fadeOut = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fadeOut->setDuration(FADE_MS);
    m_fadeOut->setStartValue(1.0);
    m_fadeOut->setEndValue(0.0);
    connect(m_fadeOut, &QPropertyAnimation::finished, this, &Preview::onFadeOutDone);
    m_fadeIn = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fadeIn->setDuration(FADE_MS);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    // The end of the fade-in completes a turn: only now are turners obeyed again. The indicator is
    // left hidden for a single picture, which has nothing to leaf through.
    connect(m_fadeIn, &QPropertyAnimation::finished, this, [this] {
        m_fading = false;
        spinner->spin.set(false);
        spinner->hide();
        if (m_state == PREVIEW) pageIndicator->show();
    });

    connect(img, &ImageDisplay::loaded, this, [this](const QString&) { onLoaded(); });
    connect(img, &ImageDisplay::failed, this, [this](const QString& source, const QString& error) {
        Log::info(TAG, QStringLiteral("picture failed: ") + error);
        onFailed(source);
    });
    // This is the one place that gives the image its source. The other methods set currentSource,
    // and the load follows from the change.
    listen(
        this, PropertyChangeEvent::Type,
        [this](Event& e) {
            if (static_cast<PropertyChangeEvent&>(e).property() == QLatin1String("currentSource"))
                img->setSource(currentSource.get());
        },
        this);
}

Preview::~Preview() = default;

// The 38 is the turners' height of 32 plus the column spacing of 6.
QSize Preview::sizeHint() const { return QSize(Density::px(m_size), Density::px(m_size) + Density::px(38)); }

QString Preview::firstPictureFor(int dpiClass) {
    if (dpiClass <= 160) return QStringLiteral("1_160dpi.png");
    if (dpiClass <= 240) return QStringLiteral("1_240dpi.png");
    if (dpiClass <= 320) return QStringLiteral("1@2x.png");
    if (dpiClass <= 480) return QStringLiteral("1@3x.png");
    return QStringLiteral("1@4x.png");
}

// With base "b/", class 240 and the entries "x.png", "2.png" and "../3.png", the list becomes
// "b/1_240dpi.png" and "b/2.png".
bool Preview::parseManifest(const QByteArray& xml, const QString& baseUrl, int dpiClass, bool* rightToLeft,
                            QStringList* pictures) {
    *rightToLeft = false;
    pictures->clear();
    if (xml.size() > MAX_MANIFEST_BYTES) return false;
    QXmlStreamReader r(xml);
    int depth = 0;
    bool sawRoot = false;
    bool first = true;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Counts the open elements: 1 is the root and 2 its direct children, so a PreviewImage
            // nested deeper is passed over.
            ++depth;
            if (depth == 1) {
                sawRoot = true;
                *rightToLeft = r.attributes()
                                   .value(QLatin1String("LeftToRightReading"))
                                   .toString()
                                   .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
            } else if (depth == 2 && r.name() == QLatin1String("PreviewImage")) {
                const QString name = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;  // readElementText consumed the end element
                // Entries past the limit are dropped, but reading goes on, so an error later in
                // the text still makes the manifest unusable.
                if (pictures->size() >= MAX_PICTURES) continue;
                // The first entry's text is never used: the DPI-class file stands for it.
                if (first) {
                    *pictures << baseUrl + firstPictureFor(dpiClass);
                    // Cleared once the first entry is met, whatever its text, so later entries go
                    // through the name check.
                    first = false;
                } else if (isPlainRelativeName(name)) {
                    *pictures << baseUrl + name;
                } else {
                    Log::info(TAG, QStringLiteral("a preview picture with an unusable name is left out"));
                }
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    // An error anywhere discards the pictures read before it as well, so a caller never gets part
    // of a list.
    if (r.hasError() || !sawRoot) {
        pictures->clear();
        *rightToLeft = false;
        return false;
    }
    return true;
}

void Preview::setPub(const std::shared_ptr<PublicationModel>& pub) {
    // A null issue or the one already set starts no request.
    if (!pub || pub == m_pub) return;
    m_pub = pub;
    const QString base = pub->baseURL();
    const QUrl url(base + MANIFEST_NAME);
    // An empty base would still give a valid relative URL made of the manifest name alone, so it
    // is tested separately. Both cases take the same way as a failed request.
    if (base.isEmpty() || !url.isValid()) {
        onManifest(false, {});
        return;
    }
    m_request = new HttpRequest(this);
    m_request->setIdleTimeout(15000);
    m_request->setDeadline(30000);
    // The same limit as in parseManifest, applied here to the download.
    m_request->setMaxBodySize(MAX_MANIFEST_BYTES);
    connect(m_request, &HttpRequest::finished, this, [this](const HttpResult& res) {
        // The request is deleted later because it is still emitting this signal.
        if (m_request) m_request->deleteLater();
        if (!res.ok()) Log::info(TAG, QStringLiteral("no preview manifest: ") + res.errorText);
        onManifest(res.ok(), res.body);
    });
    m_request->get(url);
}

// Every outcome of the request ends here, and m_manifestHandled is set before the outcome is
// looked at.
void Preview::onManifest(bool ok, const QByteArray& body) {
    m_manifestHandled = true;
    if (!ok) {
        showSingle();
        return;
    }
    bool rtl = false;
    QStringList pictures;
    // A failed parse leaves the list empty, so it reaches showSingle below just like a manifest
    // without entries.
    if (!parseManifest(body, m_pub->baseURL(), Runtime::dpiClass(), &rtl, &pictures))
        Log::info(TAG,
                  QStringLiteral("the preview manifest is not readable; the showcase picture stands in"));
    m_isArabic = rtl;
    m_imageList = pictures;
    if (m_imageList.isEmpty()) {
        showSingle();
        return;
    }
    // Index and fallback step are set before the source, because onFailed reads them when the load
    // that follows goes wrong.
    m_fallbackStep = 0;
    m_currentIndex = 0;
    m_maxIndex = int(m_imageList.size()) - 1;
    currentSource.set(m_imageList.first());
    updateTurners();
}

void Preview::showSingle() {
    setState(SINGLE);
    m_imageList.clear();
    m_currentIndex = 0;
    m_maxIndex = 0;
    // The showcase URL is step 1 of the fallback walk, so if it fails, onFailed goes on to step 2
    // and not back to it.
    m_fallbackStep = 1;
    // An issue without address has no picture to show.
    currentSource.set(m_pub && !m_pub->baseURL().isEmpty() ? m_pub->showcaseURL() : QString());
    // With no source, no load will end and stop the spinner, so it is stopped here.
    if (currentSource.get().isEmpty()) {
        spinner->spin.set(false);
        spinner->hide();
    }
}

void Preview::setState(const QString& state) {
    m_state = state;
    // Only hiding is done here; showing the indicator is left to the end of the fade-in.
    if (state == SINGLE) pageIndicator->hide();
}

void Preview::setTurnerEnabled(SimpleButton* b, bool on) {
    b->setEnabled(on);
    QColor c = QColor::fromRgb(Colors::MAIN_TEXT_COLOR.get() & 0xFFFFFF);
    c.setAlphaF(on ? 1.0 : 0.5);
    b->setStyleSheet(QStringLiteral("color:rgba(%1,%2,%3,%4);")
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue())
                         .arg(on ? 255 : 128));
}

// On the first of three pictures the index is 0 and m_maxIndex is 2: the label counts 1 and 3, and
// only the forward turner is on. That is the right one, or the left one when reading right to
// left.
void Preview::updateTurners() {
    const bool back = m_currentIndex > 0;
    const bool forward = m_currentIndex < m_maxIndex;
    setTurnerEnabled(turnLeft, m_isArabic ? forward : back);
    setTurnerEnabled(turnRight, m_isArabic ? back : forward);
    pageIndicatorLbl->setText(QStringLiteral("%1 %2 %3")
                                  .arg(m_currentIndex + 1)
                                  .arg(RM::s(QStringLiteral("general.of")))
                                  .arg(m_maxIndex + 1));
}

// Reading right to left, the next picture lies to the left, so the steps of the two turners swap.
void Preview::turnLeftClicked() { turn(m_isArabic ? 1 : -1); }
void Preview::turnRightClicked() { turn(m_isArabic ? -1 : 1); }

void Preview::turn(int step) {
    // Taps while a fade runs are ignored; the index never leaves the list.
    if (m_fading || m_state != PREVIEW || m_imageList.isEmpty()) return;
    const int next = m_currentIndex + step;
    if (next < 0 || next > m_maxIndex) return;
    // The index moves at once, but the picture, the label and the turners follow in onFadeOutDone,
    // when the old picture is out of sight.
    m_currentIndex = next;
    m_fading = true;
    spinner->show();
    spinner->spin.set(true);
    m_fadeOut->start();
}

void Preview::onFadeOutDone() {
    // Returning to the first picture starts the fallback walk afresh, so its own file is tried
    // again even if it failed before.
    if (m_currentIndex == 0) m_fallbackStep = 0;
    currentSource.set(m_imageList.value(m_currentIndex));
    updateTurners();
    // The same source again loads nothing: it is on show already.
    if (img->isLoaded() && img->source() == currentSource.get() && !img->isLoading()) onLoaded();
}

void Preview::onLoaded() {
    // Also set for the very first picture, which no turn has led to, so that taps wait for its
    // fade-in too.
    m_fading = true;
    m_fadeIn->start();
}

void Preview::onFailed(const QString& source) {
    // A late failure of a source that has since been replaced must not disturb the current one.
    if (source != currentSource.get()) return;
    // The fallback sources serve the first picture only. For a later one the fade lock is lifted,
    // so the user can turn away from it.
    if (m_currentIndex != 0) {
        // Not replaced: the busy indicator goes on until another picture is chosen.
        m_fading = false;
        return;
    }
    // The entries match the steps of m_fallbackStep. With a single picture the list is empty, and
    // so is entry 0.
    const QString sequence[3] = {m_imageList.value(0), m_pub ? m_pub->showcaseURL() : QString(),
                                 m_pub ? m_pub->baseURL() + QStringLiteral("showcase.png") : QString()};
    // The walk only goes forward, so it must end. If step 0 fails and the showcase URL is empty or
    // equal to the failed source, step 1 is skipped and step 2 is tried.
    int step = m_fallbackStep + 1;
    while (step < 3 && (sequence[step].isEmpty() || sequence[step] == source)) ++step;
    m_fallbackStep = step;
    // All sources are used up: the spinner stops and the picture area is left empty.
    if (step >= 3) {
        m_fading = false;
        spinner->spin.set(false);
        spinner->hide();
        img->clear();
        return;
    }
    currentSource.set(sequence[step]);
}
