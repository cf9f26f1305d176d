#include "Translation.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace startup {
namespace {

// Built from translations/kv27-console_en.ts and compiled into the program,
// so that a build tree and an installed package find it alike.
const QString kEnglishFile = QStringLiteral(":/i18n/kv27-console_en.qm");

// Qt's own texts in Chinese (message box and file dialog buttons, the file
// dialog's labels), from the translations the system ships with Qt.
const QString kQtChineseFile = QStringLiteral("qtbase_zh_CN");

QTranslator& translator() {
    static QTranslator t;
    return t;
}

QTranslator& qtTranslator() {
    static QTranslator t;
    return t;
}

}  // namespace

bool InstallTranslation(Language language) {
    QCoreApplication::removeTranslator(&translator());
    QCoreApplication::removeTranslator(&qtTranslator());
    if (language == Language::Chinese) {
        // Without them installed Qt's texts stay English; the console's own are Chinese all the same.
        if (qtTranslator().load(kQtChineseFile, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTranslator());
        return true;
    }
    // Loaded by file name, never by the system's locale: the system's language
    // does not choose the console's.
    if (!translator().load(kEnglishFile)) return false;
    return QCoreApplication::installTranslator(&translator());
}

Language StoredLanguage(const QString& app) {
    const QString code = platform::SettingsStore::GetSetting(app, QStringLiteral("Config"), QStringLiteral("Language"))
                             .trimmed()
                             .toLower();
    return ParseLanguage(code.toStdString()).value_or(Language::Chinese);
}

Language ConsoleLanguage(const ConsoleOptions& options, const QString& app) {
    return options.languageGiven ? options.language : StoredLanguage(app);
}

}  // namespace startup
