#include "platform/Files.h"
// A frame that reached up to the runs over the table:
#include "runs/Run.h"
