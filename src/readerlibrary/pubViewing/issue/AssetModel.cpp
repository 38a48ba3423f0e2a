/*
 * Turns one asset element of the manifest into an AssetModel. fromElement stores the element and
 * its id, then build does the rest: plain children go through RecordFill by way of the
 * name-to-member table, while the colour, the file list and the slides are nested and are read by
 * hand. Each slide comes from Slide::fromElement, which is handed the asset map and folder given
 * to build. The last step of build depends on the first, since it looks at members that the table
 * has filled.
 */
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/RecordFill.h"
#include "readerlibrary/pubViewing/issue/Slide.h"
#include <algorithm>
#include <cmath>

namespace {
using F = RecordFill::Field<AssetModel>;

const QHash<QString, F>& fields() {
    // Built on the first call and shared by later ones. A new plain field needs an entry here as
    // well as a member in the class.
    static const QHash<QString, F> table{
        {QStringLiteral("name"), &AssetModel::name},
        {QStringLiteral("type"), &AssetModel::type},
        {QStringLiteral("value"), &AssetModel::value},
        {QStringLiteral("displayas"), &AssetModel::displayas},
        {QStringLiteral("emailSubject"), &AssetModel::emailSubject},
        {QStringLiteral("onDemand"), &AssetModel::onDemand},
        {QStringLiteral("ipadFile"), &AssetModel::ipadFile},
        {QStringLiteral("streamingMediaType"), &AssetModel::streamingMediaType},
        {QStringLiteral("streamingMediaID"), &AssetModel::streamingMediaID},
        {QStringLiteral("displaywidth"), &AssetModel::displaywidth},
        {QStringLiteral("displayheight"), &AssetModel::displayheight},
        {QStringLiteral("slideShowEffect"), &AssetModel::slideShowEffect},
        {QStringLiteral("slideShowDirection"), &AssetModel::slideShowDirection},
        {QStringLiteral("slideShowTransitionDuration"), &AssetModel::slideShowTransitionDuration},
        {QStringLiteral("slideShowVisibleTime"), &AssetModel::slideShowVisibleTime},
        {QStringLiteral("slideShowFullScreen"), &AssetModel::slideShowFullScreen},
        {QStringLiteral("slideShowFullScreenOnly"), &AssetModel::slideShowFullScreenOnly},
        {QStringLiteral("slideShowPlayOnce"), &AssetModel::slideShowPlayOnce},
        {QStringLiteral("slideShowIsPremium"), &AssetModel::slideShowIsPremium},
        {QStringLiteral("scale"), &AssetModel::scale},
        {QStringLiteral("xoff"), &AssetModel::xoff},
        {QStringLiteral("yoff"), &AssetModel::yoff},
        {QStringLiteral("snippetHtml"), &AssetModel::snippetHtml},
        {QStringLiteral("snippetThumb"), &AssetModel::snippetThumb},
        {QStringLiteral("snippetUsesThumb"), &AssetModel::snippetUsesThumb},
        {QStringLiteral("brandingDefaultPath"), &AssetModel::brandingDefaultPath},
        {QStringLiteral("brandingImportedPath"), &AssetModel::brandingImportedPath},
        {QStringLiteral("brandingType"), &AssetModel::brandingType},
        {QStringLiteral("webFile"), &AssetModel::webFile},
        {QStringLiteral("slideShowNoWeb"), &AssetModel::slideShowNoWeb},
        {QStringLiteral("slideShowComponent"), &AssetModel::slideShowComponent},
    };
    return table;
}

// A slideshow of more slides than this keeps the first ones only.
constexpr int MAX_SLIDES = 1000;

// Cuts the fraction, then limits the result to 0..255: 127.9 gives 127, 300 gives 255 and -5 gives
// 0. NaN and infinity are turned away before the cast, because converting them to int is
// undefined.
int colourPart(const QDomElement& colour, const char* name) {
    const double d = RecordFill::number(colour.firstChildElement(QLatin1String(name)).text());
    return std::isfinite(d) ? std::clamp(int(d), 0, 255) : 0;
}
}  // namespace

std::shared_ptr<AssetModel> AssetModel::fromElement(const QDomElement& element, const AssetMap& assets,
                                                    const QString& pubFolder) {
    auto a = std::make_shared<AssetModel>();
    // Must be set before build, which reads all its XML through m_element. QDomElement is a shared
    // handle, so no nodes are copied.
    a->m_element = element;
    a->id = element.attribute(QStringLiteral("id"));
    a->build(assets, pubFolder);
    return a;
}

void AssetModel::build(const AssetMap& assets, const QString& pubFolder) {
    RecordFill::fill(*this, m_element, fields(), RecordFill::BoolRule::AnyTextIsTrue);
    const QDomElement colour = m_element.firstChildElement(QStringLiteral("slideShowColor"));
    hasSlideShowColor = !colour.isNull();
    if (hasSlideShowColor) {
        slideShowRed = colourPart(colour, "red");
        slideShowGreen = colourPart(colour, "green");
        slideShowBlue = colourPart(colour, "blue");
        slideShowAlpha = colourPart(colour, "alpha");
    }
    const QDomElement fileList = m_element.firstChildElement(QStringLiteral("files"));
    // An empty list element clears the names, while a missing one leaves them as they were.
    if (!fileList.isNull()) {
        files.clear();
        for (QDomElement f = fileList.firstChildElement(QStringLiteral("file")); !f.isNull();
             f = f.nextSiblingElement(QStringLiteral("file")))
            files.append(f.text());
    }
    const QDomElement items = m_element.firstChildElement(QStringLiteral("slideShowItems"));
    if (!items.isNull()) {
        // Compared with the element's own text, not the filled bool: "TRUE" counts, but "1", "yes"
        // or a missing child gives false for the slides.
        const bool premium =
            m_element.firstChildElement(QStringLiteral("slideShowIsPremium")).text().toLower() == QLatin1String("true");
        slideShowItems.clear();
        // The size is tested before each append, so reading stops once 1000 slides are held.
        for (QDomElement s = items.firstChildElement(QStringLiteral("slideShowItem"));
             !s.isNull() && slideShowItems.size() < MAX_SLIDES; s = s.nextSiblingElement(QStringLiteral("slideShowItem")))
            slideShowItems.append(Slide::fromElement(s, premium, assets, pubFolder));
    }
    // An on-demand asset without a value falls back on its ipadFile; a value that was given is
    // kept.
    if (onDemand && value.isEmpty() && !ipadFile.isEmpty()) value = ipadFile;
    built = true;
}
