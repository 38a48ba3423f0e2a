#pragma once
// A genre: a container that differs from a category by its kind only.
#include "readerlibrary/models/ContainerBase.h"

class GenreModel : public ContainerBase {
    Q_OBJECT
public:
    GenreModel() = default;
    explicit GenreModel(const PublistEntry& entry) { updateFromEntry(entry); }
};
using GenreModelPtr = std::shared_ptr<GenreModel>;
