#pragma once
// A genre: a container that differs from a category by its kind only.
#include "readerlibrary/pubstore/models/ContainerBase.h"

class GenreModel : public ContainerBase {
    Q_OBJECT
public:
    GenreModel() = default;
    explicit GenreModel(const PublistElement& element) { updateFromXml(element); }
};
using GenreModelPtr = std::shared_ptr<GenreModel>;
