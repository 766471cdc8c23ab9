#pragma once
#include "gui_support/a.h"
