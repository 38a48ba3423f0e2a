/*
 * Maps icon names to built-in PNG files and hands out image sources holding one bitmap per screen
 * density. The table gives each name a picture set and sometimes a file stem; pictureForSlot
 * combines these with a density into a file name. The first request for a source or a single
 * bitmap builds the whole catalogue, loading every picture in one go, and later requests read from
 * it. The returned pointers belong to the catalogue and must not be deleted.
 */
#include "readerlibrary/assets/Assets.h"
#include "readerlibrary/utils/AP.h"
#include "platform/core/Log.h"
#include "readerlibrary/assets/KitPictures.h"
#include <QHash>
#include <memory>
#include <vector>

namespace {
// One row of the table: the public name, the naming scheme of its files and, where the name does
// not yield it, the stem of those files.
struct SourceSpec {
    const char* name;
    Assets::PictureSet set;
    const char* stem;  // null: the name without "Multi"
};

using PS = Assets::PictureSet;
// The row order is the order sourceNames returns. A stem is given where the files are named
// differently, as "qvTrashMulti" with "qvtrash", since stemOf keeps upper and lower case as they
// are.
const SourceSpec kSources[] = {
    {"backMulti", PS::Four, nullptr},
    {"closeMulti", PS::Four, nullptr},
    {"coursesMulti", PS::Four, nullptr},
    {"deleteMulti", PS::Four, nullptr},
    {"downloadsMulti", PS::Four, nullptr},
    {"externalLinkMulti", PS::Four, nullptr},
    {"forwardMulti", PS::Four, nullptr},
    {"helpMulti", PS::Four, nullptr},
    {"infoMulti", PS::Four, nullptr},
    {"likeMulti", PS::Four, nullptr},
    {"likeFilledMulti", PS::Four, nullptr},
    {"nextMulti", PS::Four, nullptr},
    {"previousMulti", PS::Four, nullptr},
    {"settingsMulti", PS::Four, nullptr},
    {"SearchMulti", PS::Four, "Search"},
    {"likeBigMulti", PS::ThreeNumbered, nullptr},
    {"likeFilledBigMulti", PS::ThreeNumbered, nullptr},
    {"deleteBigMulti", PS::ThreeNumbered, nullptr},
    {"storeMulti", PS::LowMedHigh, nullptr},
    {"bookshelfMulti", PS::LowMedHigh, nullptr},
    {"portalMulti", PS::LowMedHigh, nullptr},
    {"homeMulti", PS::LowMedHigh, nullptr},
    {"audioPlayIconMulti", PS::LowMedHigh, nullptr},
    {"videoPlayIconMulti", PS::LowMedHigh, nullptr},
    {"onDemandMulti", PS::LowMedHigh, "onDemandIcon"},
    {"ausgabenMulti", PS::LowMedHigh, nullptr},
    {"epaperMulti", PS::LowMedHigh, nullptr},
    {"aktuellMulti", PS::LowMedHigh, nullptr},
    {"reloadMulti", PS::PlainTwoThree, nullptr},
    {"zahnradMulti", PS::PlainTwoThree, nullptr},
    {"zeitungMulti", PS::PlainTwoThree, nullptr},
    {"pinMulti", PS::PlainTwoThree, nullptr},
    {"checkMulti", PS::PlainTwoThree, nullptr},
    {"refreshMulti", PS::PlainTwoThree, nullptr},
    {"qvTrashMulti", PS::PlainTwoThree, "qvtrash"},
    {"hilfeMulti", PS::PlainTwoThree, nullptr},
    {"hilfeNavMulti", PS::PlainTwoThree, "hilfeAlt"},
    {"double_pageMulti", PS::PlainTwoThree, nullptr},
    {"single_pageMulti", PS::PlainTwoThree, nullptr},
    {"porfolioDownloadsMulti", PS::PlainTwoThree, "downloads"},
    {"porfolioGetStartedMulti", PS::PlainTwoThree, "get_started"},
    {"porfolioWhatsNewMulti", PS::PlainTwoThree, "whats_new"},
    {"index1Multi", PS::LMH, nullptr},
    {"index2Multi", PS::LMH, nullptr},
    {"skipBack", PS::SkipBack, "skipback"},
};

// The comparison is case-sensitive, so "searchMulti" does not find "SearchMulti".
const SourceSpec* specFor(const QString& name) {
    for (const SourceSpec& s : kSources)
        if (name == QLatin1String(s.name)) return &s;
    return nullptr;
}

QString stemOf(const SourceSpec& s) {
    if (s.stem) return QString::fromLatin1(s.stem);
    QString n = QString::fromLatin1(s.name);
    // Five is the length of "Multi": "backMulti" becomes "back". A name without that ending stays
    // whole.
    if (n.endsWith(QLatin1String("Multi"))) n.chop(5);
    return n;
}

struct Catalogue {
    // Holding the sources by pointer keeps their addresses fixed when the hash grows, which the
    // raw pointers from Assets::source rely on.
    QHash<QString, std::shared_ptr<MultiDpiImageSource>> sources;
    QImage next, previous, coverplaceholder;

    Catalogue() {
        for (const SourceSpec& s : kSources) {
            auto src = std::make_shared<MultiDpiImageSource>();
            const QString stem = stemOf(s);
            for (int dpi : MultiDpiImageSource::kDensities) {
                // A bitmap of its own for every slot, also where two slots show one picture.
                const QString file = Assets::pictureForSlot(s.set, stem, dpi);
                QImage img = Assets::picture(file);
                // A missing picture leaves just this slot unset; the source is still entered under
                // its name with whatever slots did load.
                if (img.isNull()) Log::info(QStringLiteral("Assets"), QStringLiteral("missing picture ") + file);
                else src->setSource(dpi, img);
            }
            sources.insert(QString::fromLatin1(s.name), std::move(src));
        }
        next = Assets::picture(QStringLiteral("next.png"));
        previous = Assets::picture(QStringLiteral("previous.png"));
        coverplaceholder = Assets::picture(QStringLiteral("coverplaceholder.png"));
    }
};

Catalogue& catalogue() {
    // Never deleted, so pointers given out earlier stay valid even while other static objects are
    // destroyed at exit.
    static Catalogue* c = new Catalogue;  // lives for the whole process
    return *c;
}
}  // namespace

// Builds the file name for one density slot. For example, stem "back" in set Four at 320 gives
// level 1 and "back320.png", while stem "store" in LowMedHigh at 640 gives level 3 and
// "storeHigh.png".
QString Assets::pictureForSlot(PictureSet set, const QString& stem, int slotDpi) {
    // 0: low, 1: medium, 2: high, 3: extra-high.
    const int level = slotDpi <= 160 ? 0 : slotDpi <= 320 ? 1 : slotDpi <= 480 ? 2 : 3;
    static const char* const four[] = {"160", "320", "480", "640"};
    // This set and the ones below have three pictures, so the high one is repeated for the
    // extra-high level. Each array needs four entries because level runs from 0 to 3.
    static const char* const three[] = {"160", "320", "480", "480"};
    static const char* const lmh3[] = {"Low", "Med", "High", "High"};
    static const char* const plain[] = {"", "2", "3", "3"};
    static const char* const lmh[] = {"l", "m", "h", "h"};
    const char* ending = "";
    switch (set) {
    case PictureSet::Four: ending = four[level]; break;
    case PictureSet::ThreeNumbered: ending = three[level]; break;
    case PictureSet::LowMedHigh: ending = lmh3[level]; break;
    case PictureSet::PlainTwoThree: ending = plain[level]; break;
    case PictureSet::LMH: ending = lmh[level]; break;
    // Returns early because its two names do not follow the pattern of stem plus ending; the stem
    // passed in is ignored.
    case PictureSet::SkipBack: return level <= 1 ? QStringLiteral("skipback.png") : QStringLiteral("skipbackhigh.png");
    }
    return stem + QLatin1String(ending) + QStringLiteral(".png");
}

QImage Assets::picture(const QString& fileName) {
    const QByteArray bytes = KitPictures::data(fileName);
    // An unknown or empty file gives a null image, which the catalogue logs as missing.
    if (bytes.isEmpty()) return {};
    // Brings every picture to one 32-bit pixel format, whatever the PNG used. Data that does not
    // decode stays a null image through the conversion.
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
}

MultiDpiImageSource* Assets::source(const QString& name) {
    auto& c = catalogue();
    auto it = c.sources.constFind(name);
    // Null for a name that is not in the table, so callers passing free text must check the
    // result.
    return it == c.sources.constEnd() ? nullptr : it->get();
}

QStringList Assets::sourceNames() {
    QStringList out;
    for (const SourceSpec& s : kSources) out.append(QString::fromLatin1(s.name));
    return out;
}

Assets::PictureSet Assets::pictureSet(const QString& name) {
    const SourceSpec* s = specFor(name);
    // An unknown name also gives Four, so this result cannot show whether a name exists; stem()
    // can, as it returns an empty text then.
    return s ? s->set : PictureSet::Four;
}

QString Assets::stem(const QString& name) {
    const SourceSpec* s = specFor(name);
    return s ? stemOf(*s) : QString();
}

// The address is never null, but the image is when its file was missing. All callers share the one
// image, so painting into it changes it for everyone.
QImage* Assets::nextBitmap() { return &catalogue().next; }
QImage* Assets::previousBitmap() { return &catalogue().previous; }
QImage* Assets::coverplaceholderBitmap() { return &catalogue().coverplaceholder; }

// Turns a list entry into an accessor that looks up its own name as text, so the entry must match
// a table name exactly, including case, or the accessor returns null.
#define ASSETS_DEFINE_SOURCE(name) \
    MultiDpiImageSource* Assets::name() { return source(QStringLiteral(#name)); }
// Expands to one accessor definition per list entry; a new source therefore needs both a table row
// and a list entry.
ASSETS_SOURCE_LIST(ASSETS_DEFINE_SOURCE)
#undef ASSETS_DEFINE_SOURCE

MultiDpiImageSource* Assets::favoriteMulti() { return AP::i()->isKolwenStyle() ? pinMulti() : likeFilledMulti(); }
