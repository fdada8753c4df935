#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

// Outside any namespace: the resource's registration function is declared where this is called.
static void LoadTranslationResources()
{
    // The resource lives in a static library: without this call the linker drops it.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(translations);
        return true;
    }();
    (void)loaded;
}

TTranslations::TTranslations(const QLocale& locale)
{
    LoadTranslationResources();
    if (!FWindow.load(locale, QStringLiteral("tvlistor"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        return;
    // Qt's texts in the language the window speaks, not in the locale's first choice.
    const QLocale chosen(FWindow.language());
    if (FQt.load(chosen, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&FQt);
    QCoreApplication::installTranslator(&FWindow);
    FLanguage = QLocale::languageToCode(chosen.language());
}

TTranslations::~TTranslations()
{
    QCoreApplication::removeTranslator(&FWindow);
    QCoreApplication::removeTranslator(&FQt);
}
