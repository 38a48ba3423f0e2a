/*
 * Builds a slide in two passes: the element's own children fill the fields first, then the asset
 * named by assetRef, if already defined, overwrites the identity, type and size and supplies the
 * picture file. The caption flag is worked out last from the finished texts.
 */
#include "readerlibrary/pubViewing/issue/Slide.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/RecordFill.h"

namespace {
using F = RecordFill::Field<Slide>;

// Maps child element names to the members they set, built once on the first call. Names must match
// exactly, letter case included. Members missing here, such as isPremium and file, cannot be set
// from the manifest.
const QHash<QString, F>& fields() {
    static const QHash<QString, F> table{
        {QStringLiteral("assetRef"), &Slide::assetRef},
        {QStringLiteral("captionTitle"), &Slide::captionTitle},
        {QStringLiteral("captionDescription"), &Slide::captionDescription},
        {QStringLiteral("captionCopyright"), &Slide::captionCopyright},
        {QStringLiteral("clickEvent"), &Slide::clickEvent},
        {QStringLiteral("clickValue"), &Slide::clickValue},
        {QStringLiteral("ssVersionTag"), &Slide::ssVersionTag},
        {QStringLiteral("id"), &Slide::id},
        {QStringLiteral("name"), &Slide::name},
        {QStringLiteral("displayAs"), &Slide::displayAs},
        {QStringLiteral("type"), &Slide::type},
        {QStringLiteral("displayWidth"), &Slide::displayWidth},
        {QStringLiteral("displayHeight"), &Slide::displayHeight},
        {QStringLiteral("active"), &Slide::active},
    };
    return table;
}
}  // namespace

std::shared_ptr<Slide> Slide::fromElement(const QDomElement& element, bool isPremium,
                                          const QHash<QString, std::shared_ptr<AssetModel>>& assets,
                                          const QString& pubFolder) {
    auto s = std::make_shared<Slide>();
    s->isPremium = isPremium;
    // A displayWidth or displayHeight child that is absent leaves NaN, while an empty one gives 0.
    RecordFill::fill(*s, element, fields(), RecordFill::BoolRule::NonEmptyIsTrue);
    // Added only to a non-empty text; a lone sign would make hasCaption true for a slide without a
    // caption.
    if (!s->captionCopyright.isEmpty()) s->captionCopyright = QStringLiteral("\u00A9 ") + s->captionCopyright;
    if (s->assetRef == BLANK) {
        s->name = BLANK;
    } else {
        // Only assets defined before the slideshow are found; any other
        // picture (a later asset, a missing one, or the slideshow itself,
        // which is not in the map while it builds) leaves a blank slide.
        const auto asset = assets.value(s->assetRef);
        // When no asset is found, the slide keeps the id, name, type and size read from its
        // element.
        if (asset) {
            s->asset = asset;
            s->id = asset->id;
            s->name = asset->name;
            s->displayAs = asset->displayas;
            s->displayHeight = asset->displayheight;
            s->displayWidth = asset->displaywidth;
            s->type = asset->type;
            s->file = IssuePaths::resolveInside(pubFolder, asset->value);
        }
    }
    s->hasCaption = !s->captionTitle.isEmpty() || !s->captionDescription.isEmpty() || !s->captionCopyright.isEmpty();
    return s;
}
