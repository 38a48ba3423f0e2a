/*
 * Finds a markup's kind through its asset and calls that kind's component function, answering null
 * without a markup, an asset or such a function.
 */
#include "readerlibrary/pubViewing/MarkupComponentFactory.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"

MarkupComponentBase* MarkupComponentFactory::create(const MarkupContext& context, Reason reason) {
    if (!context.markup || !context.markup->asset) return nullptr;
    const MarkupKind& kind = MarkupKinds::of(context.markup->asset->kind());
    return kind.component ? kind.component(context, reason) : nullptr;
}
