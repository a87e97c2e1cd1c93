#pragma once
/* An include in a block comment is none:
#include "runs/Run.h"
*/
