#include "ui/w.h"
