#include "collect/Frame.h"
#include "drivers/Steps.h"
