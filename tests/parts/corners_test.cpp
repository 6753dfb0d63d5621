#include "parts/corners.h"
