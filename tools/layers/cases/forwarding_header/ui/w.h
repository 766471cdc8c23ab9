#pragma once
#include "windows/w.h"
