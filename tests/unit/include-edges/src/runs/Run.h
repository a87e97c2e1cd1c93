#include "drivers/Registry.h"
