#pragma once
// The markup record lives with the other manifest records.
#include "readerlibrary/pubViewing/issue/MarkupModel.h"
