#pragma once

// Kept for the builds that include it by this path.
#include "windows/uvelumo.h"
