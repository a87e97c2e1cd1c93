#pragma once
// Resolves to commands/Run.h though it starts in a folder collect may reach.
#include "platform/../commands/Run.h"
