#pragma once
// The store's picker: a container whose members are containers.
#include "readerlibrary/models/ContainerBase.h"

class PickerModel : public ContainerBase {
    Q_OBJECT
public:
    PickerModel() = default;
    explicit PickerModel(const PublistEntry& entry) { updateFromEntry(entry); }
};
using PickerModelPtr = std::shared_ptr<PickerModel>;
