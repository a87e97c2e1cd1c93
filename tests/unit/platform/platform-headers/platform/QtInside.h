#pragma once

// What the platform-header check must refuse: each line below would compile
// somewhere with Qt and nowhere without it. QFile, named in this comment, and
/* QDir in this one */ are no fault.
#include <QString>
#include <memory>

class QByteArray;

namespace yoklama::platform {

class Shown {
    Qt::CaseSensitivity m_case;
    qsizetype m_size;
    std::unique_ptr<class QLibrary> m_library;
};

} // namespace yoklama::platform
