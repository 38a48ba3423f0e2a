#pragma once
// The asset record lives with the other manifest records.
#include "readerlibrary/pubViewing/issue/AssetModel.h"
