#pragma once
// Resolves to runs/Run.h though it starts in a folder collect may reach.
#include "platform/../runs/Run.h"
