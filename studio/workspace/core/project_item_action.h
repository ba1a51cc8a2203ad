#pragma once
// The action project item and the item list live with the other project items.

#include "studio/workspace/core/project_item.h"
