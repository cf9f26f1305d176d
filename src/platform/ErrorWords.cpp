/*
 * Translates the system's error text by finding the C library's message for each errno in the
 * table and replacing any match with the table's translatable words; text that matches no entry is
 * returned unchanged.
 */
#include "ErrorWords.h"

#include <cerrno>

namespace platform {

QString ErrorWords::InUserLanguage(const QString& systemText) {
    struct Cause {
        int code;
        const char* words;
    };
    // clang-format off
    static constexpr Cause kCauses[] = {
        {ENOENT, QT_TRANSLATE_NOOP("platform::ErrorWords", "文件或文件夹不存在")},
        {EACCES, QT_TRANSLATE_NOOP("platform::ErrorWords", "没有权限")},
        {EPERM,  QT_TRANSLATE_NOOP("platform::ErrorWords", "不允许的操作")},
        {ENOSPC, QT_TRANSLATE_NOOP("platform::ErrorWords", "磁盘空间不足")},
        {EROFS,  QT_TRANSLATE_NOOP("platform::ErrorWords", "只读文件系统")},
        {EBUSY,  QT_TRANSLATE_NOOP("platform::ErrorWords", "设备或资源忙")},
    };
    // clang-format on
    QString text = systemText;
    for (const Cause& cause : kCauses) {
        // The system's own words for the cause, in whatever language it speaks.
        const QString system = qt_error_string(cause.code);
        // An empty system message would match any text, so it is skipped; every occurrence of a
        // match is replaced.
        if (!system.isEmpty() && text.contains(system)) text.replace(system, tr(cause.words));
    }
    return text;
}

}  // namespace platform
