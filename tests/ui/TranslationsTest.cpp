// The window in German: which language a locale gets, the texts of the window and of Qt's own
// dialogs, access keys in the translated menus and dialogs, and the guide's days.

#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "channels/ChannelManager.h"
#include "server/HttpGet.h"
#include "ui/AboutBox.h"
#include "ui/CheckCategories.h"
#include "ui/GrabFileDocument.h"
#include "ui/GuideTable.h"
#include "ui/MainWindow.h"
#include "ui/Options.h"
#include "ui/TaskDialog.h"
#include "ui/Translations.h"

#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace {

// The letter after a single "&", or a null character for a text without one.
QChar AccessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// The captions of a menu or dialog whose access keys are taken twice, or that have none.
QStringList KeyClashes(const QStringList& captions)
{
    QStringList clashes;
    QSet<QChar> taken;
    for (const QString& caption : captions) {
        const QChar key = AccessKey(caption);
        if (key.isNull() || taken.contains(key))
            clashes.append(caption);
        taken.insert(key);
    }
    return clashes;
}

QStringList MenuCaptions(const QMenu& menu)
{
    QStringList captions;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            captions.append(action->text());
    return captions;
}

// What a dialog offers Alt+letter for: its buttons and the labels that lead to a field.
QStringList DialogCaptions(const QWidget& dialog)
{
    QStringList captions;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            captions.append(button->text());
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy())
            captions.append(label->text());
    return captions;
}

class TranslationsTest : public ::testing::Test {
protected:
    TfrmMain& Window()
    {
        if (!FWindow)
            FWindow = std::make_unique<TfrmMain>(FDocument, FGenres, FSettings, FPlaces, FProgramPlaces, FHttp);
        return *FWindow;
    }
    QStringList MenuBarCaptions()
    {
        QStringList captions;
        for (const QAction* menu : Window().menuBar()->actions())
            captions.append(menu->text());
        return captions;
    }

    const TMemIniFile FGenres;
    TSettings FSettings;
    TWindowPlaces FPlaces;
    TProgramPlaces FProgramPlaces = ResolveProgramPlaces({});
    const THttpOptions FHttp;
    TGrabFileDocument FDocument;
    std::unique_ptr<TfrmMain> FWindow;
};

TEST_F(TranslationsTest, LocaleChoosesTheLanguageOrLeavesEnglish)
{
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {{"de_DE", "de"}, {"de_AT", "de"}, {"de_CH", "de"}, {"en_US", ""}, {"C", ""}, {"fr_FR", ""}};
    for (const auto& c : cases) {
        const TTranslations translations{QLocale(QLatin1String(c.locale))};
        EXPECT_EQ(translations.Language(), QLatin1String(c.language)) << c.locale;
        // Qt's own buttons speak the window's language, English included.
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), *c.language ? QStringLiteral("&Ja") : QStringLiteral("&Yes"))
            << c.locale;
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(files.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
                  *c.language ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"))
            << c.locale;
    }
    // Gone with the translations: English again.
    EXPECT_EQ(QCoreApplication::translate("TMainActions", "&File"), QStringLiteral("&File"));
}

TEST_F(TranslationsTest, GermanMenusAndDialogsHaveTheirOwnAccessKeys)
{
    const TTranslations translations{QLocale(QLocale::German, QLocale::Germany)};
    ASSERT_EQ(MenuBarCaptions(), (QStringList{"&Datei", "&Ansicht", "Aus&wahl", "&Optionen", "&Hilfe"}));
    EXPECT_EQ(KeyClashes(MenuBarCaptions()), QStringList());
    QList<const QMenu*> menus{&Named<QMenu>(Window(), "pmChannels")};
    for (const QAction* menu : Window().menuBar()->actions())
        menus.append(menu->menu());
    for (const QMenu* menu : menus)
        EXPECT_EQ(KeyClashes(MenuCaptions(*menu)), QStringList()) << menu->title().toStdString();

    TConnection connection;
    TfrmOptions options(connection, FHttp);
    TChannelManager channels;
    TfrmCheckCategories categories(channels, [](TCheckMode, const QString&, const QStringList&) {}, FPlaces);
    TfrmTaskDialog grab(FPlaces.TaskDialog);
    for (const QWidget* dialog : std::initializer_list<const QWidget*>{&options, &categories, &grab}) {
        EXPECT_EQ(KeyClashes(DialogCaptions(*dialog)), QStringList()) << dialog->windowTitle().toStdString();
        EXPECT_FALSE(DialogCaptions(*dialog).isEmpty());
    }
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(categories.windowTitle(), QStringLiteral(" Sender nach Kategorien auswählen (Strg+R)"));
    EXPECT_EQ(TAboutBox(QString(), QString()).windowTitle(), QStringLiteral("Über Tvlistor"));
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("DVBViewer Media Server XMLTV-EPG-Grabber"));
}

TEST_F(TranslationsTest, GuideShowsGermanDaysAndHeaders)
{
    const TTranslations translations{QLocale(QLocale::German, QLocale::Germany)};
    TGuideProgramme programme;
    programme.Start = QDateTime(QDate(2026, 12, 13), QTime(20, 15));
    programme.Stop = QDateTime(QDate(2026, 12, 13), QTime(21, 45));
    EXPECT_EQ(GuideDayText(programme, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("So. 13. Dez."));
    EXPECT_EQ(GuideTimeText(programme), QStringLiteral("20:15\u201321:45"));
    TGuideModel model;
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers.append(model.headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{"Tag", "Zeit", "Titel", "Kategorie", "Beschreibung"}));
}

} // namespace
