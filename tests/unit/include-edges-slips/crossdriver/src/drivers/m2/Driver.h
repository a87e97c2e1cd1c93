#pragma once
// One model reaching into another model's folder.
#include "drivers/m1/Wrapper.h"
