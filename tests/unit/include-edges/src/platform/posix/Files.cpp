#include "platform/Files.h"
#include "qtpath/QtPath.h"
