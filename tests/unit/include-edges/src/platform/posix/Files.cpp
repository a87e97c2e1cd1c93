#include "platform/Files.h"
#include "qtconvert/QtConvert.h"
