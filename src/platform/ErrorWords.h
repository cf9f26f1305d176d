#pragma once

#include <QCoreApplication>
#include <QString>

namespace platform {

// The system's words for why a file or device failed ("Permission denied")
// come in the C library's language, not the interface's. For the usual causes
// they are said in the interface's language; anything else stays as it was.
class ErrorWords {
    Q_DECLARE_TR_FUNCTIONS(platform::ErrorWords)
public:
    // `systemText`, such as a QFile's errorString(), with the system's words
    // for a usual cause replaced.
    static QString InUserLanguage(const QString& systemText);
};

}  // namespace platform
