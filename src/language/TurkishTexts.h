#pragma once

class QCoreApplication;

namespace yoklama {

// The interface is Turkish by design, whatever the computer's language, so the
// toolkit's own texts are too: the buttons of a question box, the file and
// folder choosers, the command line's option errors. They come from the
// toolkit's Turkish translation, built into the program, with the toolkit's
// Turkish locale as the default one; the system's error texts that end up in a
// reason are the system's Turkish ones where it has them. Call once, after the
// application object is built and before anything is shown or parsed. Returns
// false, changing nothing, when the translation built into the program cannot
// be read (a damaged build).
bool useTurkishTexts(QCoreApplication& app);

} // namespace yoklama
