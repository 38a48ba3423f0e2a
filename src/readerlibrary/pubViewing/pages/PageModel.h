#pragma once
// The page record lives with the rest of the issue model.
#include "readerlibrary/pubViewing/issue/PageModel.h"
