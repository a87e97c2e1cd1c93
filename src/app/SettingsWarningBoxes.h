#pragma once

#include "settings/SettingsFile.h"

class QWidget;

namespace yoklama {

// Shows the settings file's warnings in message boxes over parent, one box per
// kind, each titled with what it reports: the file not read whole, a save
// refused over another's change, passwords that could not be read. A list longer
// than a few lines is summed up with its count and held whole in the box's
// scrollable details, so that every box fits a small screen.
void showSettingsWarnings(QWidget* parent, const SettingsWarnings& warnings);

} // namespace yoklama
