#pragma once
// The issues that the store's showcase shows.
#include <QList>
#include <memory>

class PublicationModel;

class ShowcaseModel {
public:
    explicit ShowcaseModel(QList<std::shared_ptr<PublicationModel>> pubs) : pubs(std::move(pubs)) {}
    QList<std::shared_ptr<PublicationModel>> pubs;
};
using ShowcaseModelPtr = std::shared_ptr<ShowcaseModel>;
