// The window's languages: which one a locale gets, Qt's own texts with it, and the guide's days
// and headers in German.

#include "ui/GuideTable.h"
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Only the de_* locales select "de"; every other locale leaves Language() empty, which means
// English.
TEST(TranslationsTest, LocaleChoosesTheLanguageOrLeavesEnglish)
{
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {{"de_DE", "de"}, {"de_AT", "de"}, {"de_CH", "de"}, {"en_US", ""}, {"C", ""}, {"fr_FR", ""}};
    for (const auto& c : cases) {
        // Built inside the loop, so each case's translations are destroyed before the next locale
        // is tried.
        const TTranslations translations{QLocale(QLatin1String(c.locale))};
        EXPECT_EQ(translations.Language(), QLatin1String(c.language)) << c.locale;
        // Qt's own buttons speak the window's language, English included.
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes);
        // *c.language is non-zero only for the German cases, so the check expects Qt's own button
        // text in German or in English.
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), *c.language ? QStringLiteral("&Ja") : QStringLiteral("&Yes"))
            << c.locale;
        QFileDialog files;
        // The non-native dialog is built by Qt as widgets, so its QDialogButtonBox child exists to
        // be found.
        files.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(files.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
                  *c.language ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"))
            << c.locale;
    }
    // Gone with the translations: English again.
    EXPECT_EQ(QCoreApplication::translate("TMainActions", "&File"), QStringLiteral("&File"));
}

TEST(TranslationsTest, GuideShowsGermanDaysAndHeaders)
{
    // Kept alive for the whole test, because the model's header texts are translated when they are
    // read.
    const TTranslations translations{QLocale(QLocale::German, QLocale::Germany)};
    TGuideProgramme programme;
    programme.Start = QDateTime(QDate(2026, 12, 13), QTime(20, 15));
    programme.Stop = QDateTime(QDate(2026, 12, 13), QTime(21, 45));
    // The locale is passed in explicitly; 13 December 2026 is a Sunday, so the expected text is
    // "So. 13. Dez.".
    EXPECT_EQ(GuideDayText(programme, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("So. 13. Dez."));
    // Start and stop times are joined by an en dash (U+2013), with no spaces around it.
    EXPECT_EQ(GuideTimeText(programme), QStringLiteral("20:15\u201321:45"));
    TGuideModel model;
    QStringList headers;
    // One header per model column, read in column order.
    for (int column = 0; column < model.columnCount(); ++column)
        headers.append(model.headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{"Tag", "Zeit", "Titel", "Kategorie", "Beschreibung"}));
}

} // namespace
