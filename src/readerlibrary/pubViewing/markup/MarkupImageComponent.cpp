/*
 * Shows a markup's picture file through one child image item, made for the first record and reused
 * for later ones.
 */
#include "readerlibrary/pubViewing/markup/MarkupImageComponent.h"
#include "readerlibrary/pubViewing/issue/AssetModel.h"
#include "readerlibrary/pubViewing/issue/IssuePaths.h"
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
#include "readerlibrary/pubViewing/markup/SimpleMarkupImage.h"

void MarkupImageComponent::onMarkupSet() {
    if (!m_image) m_image = new SimpleMarkupImage(this);
    m_image->setSize(size());
    const auto& m = markupModel();
    // A record without an asset gives an empty path, which clears the picture shown before.
    m_image->setSource(m && m->asset ? IssuePaths::resolveInside(pubFolder(), m->asset->value) : QString());
}

void MarkupImageComponent::dispose() {
    delete m_image;
    m_image = nullptr;
}
