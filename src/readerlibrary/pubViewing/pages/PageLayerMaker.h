#pragma once
// Gives a page component its layers. The page pool asks each of its makers
// once for every page component it makes (and, when a maker is added later,
// for the components it holds); a maker adds its layers with
// PageComponent::addLayer, and the page then shows and removes them with
// its markups.
class PageComponent;

class PageLayerMaker {
public:
    virtual ~PageLayerMaker() = default;
    virtual void addLayers(PageComponent& page) = 0;
};
