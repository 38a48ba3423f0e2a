/*
 * Lets a part of the interface find its viewer's context through the QObject tree, and copies AP's
 * switches into a snapshot for the viewer. lend() leaves a guarded pointer on a picker, and of()
 * climbs from a part through its parents until it meets such a mark or an object with a context as
 * its direct child.
 */
#include "readerlibrary/pubViewing/context/ViewerContext.h"
// The constructor, which makes the parts, lives with the viewer root
// (pubViewing/ViewerContextParts.cpp): this folder includes none of the
// folders whose parts it holds, so that all of them may include it.
#include <QPointer>
#include <QVariant>
#include "platform/core/LocalStore.h"
#include "readerlibrary/utils/AP.h"

namespace {
constexpr const char* kLentProperty = "kelbrinViewerContext";
}

void ViewerContext::lend(QObject* picker, ViewerContext* context) {
    // The QPointer turns null when the context is destroyed, so a picker that outlives the viewer
    // holds no dangling pointer. Lending null still leaves a mark, which makes of() stop there.
    if (picker) picker->setProperty(kLentProperty, QVariant::fromValue(QPointer<ViewerContext>(context)));
}

ViewerContext* ViewerContext::of(const QObject* part) {
    for (const QObject* o = part; o; o = o->parent()) {
        const QVariant lent = o->property(kLentProperty);
        // The nearest mark decides even when its context is gone: the answer is then null, and no
        // context further up is tried.
        if (lent.isValid()) return lent.value<QPointer<ViewerContext>>().data();
        // Only direct children count, so a context deeper in another branch is not taken for this
        // one.
        if (auto* own = o->findChild<ViewerContext*>(QString(), Qt::FindDirectChildrenOnly)) return own;
    }
    return nullptr;
}

// The values are copied, so a later change in AP does not reach flags() until readFlags() runs
// again.
ViewerFlags ViewerFlags::from(const AP& ap) {
    ViewerFlags f;
    f.kolwenStyle = ap.isKolwenStyle();
    f.phone = ap.isPhone.get();
    f.usingFolarioZone = ap.isUsingFolarioZone;
    f.sectionSidebarEnabled = ap.sectionSidebarEnabled;
    f.alternateNavBarToggle = ap.alternateNavBarToggle;
    f.musicPlayerEnabled = ap.musicPlayerEnabled.get();
    f.continuousPlayEnabled = ap.continuousPlayEnabled.get();
    f.usePagePickerSlider = ap.usePagePickerSlider.get();
    f.appName = ap.appName;
    f.customer = ap.customer;
    f.assetsDir = ap.assetsDir;
    f.watermark = ap.watermark.get();
    f.watermarkAlpha = ap.watermarkAlpha;
    f.slideshowMarkupBitmapData = ap.slideshowMarkupBitmapData;
    f.pagePickerAssetTypes = ap.pagePickerAssetTypes;
    f.periodicalProps = ap.periodical_props;
    return f;
}

void ViewerContext::readFlags() { m_flags = ViewerFlags::from(*m_ap); }

AnnotationStore ViewerContext::annotations() const {
    return AnnotationStore(m_annotationStore ? m_annotationStore : LocalStore::named(AP::RZSTORE));
}
