#pragma once
#include "frame/a.h"
