#include "studio/shell/core/build_config.h"
