#pragma once
// A header of another extension, included by a .cpp of the same folder.
#include "runs/Run.h"
