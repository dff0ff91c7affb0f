/*
 * Keeps at most one Qt translator installed. Each call removes the previous one and then installs
 * Qt's own translation for the locale's language, held in a function-local static so it outlives
 * the call.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace korvane {
namespace {

std::unique_ptr<QTranslator>& InstalledTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// "zh_CN.UTF-8" and "zh_CN@variant" name the language and territory "zh_CN".
QLocale LocaleOf(const std::string& locale)
{
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    return QLocale(QString::fromStdString(name));
}

}  // namespace

void InstallQtTranslations(const std::string& locale)
{
    std::unique_ptr<QTranslator>& installed = InstalledTranslator();
    if (installed) {
        // Removed before it is freed, so the application never holds a pointer to a deleted
        // translator.
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale language = LocaleOf(locale);
    if (language.language() == QLocale::English || language.language() == QLocale::C) return;
    auto translator = std::make_unique<QTranslator>();
    // On failure the old translator is already gone, so Qt shows its built-in English.
    if (!translator->load(language, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}

}  // namespace korvane
