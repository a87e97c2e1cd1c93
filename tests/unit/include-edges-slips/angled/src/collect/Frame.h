#pragma once
// Angle brackets find the same header through the src/ include folder.
#include <runs/Run.h>
