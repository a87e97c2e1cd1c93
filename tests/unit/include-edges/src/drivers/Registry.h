#pragma once
#include "drivers/m1/Driver.h"
