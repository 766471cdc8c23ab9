#pragma once

// Kept for the builds that include it by this path.
#include "widgets/text_area.h"
