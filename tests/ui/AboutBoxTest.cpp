// The About box: the version alone in its label, Enter for OK and Esc for Cancel.

#include "base/Version.h"
#include "ui/AboutBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AboutBoxTest, ShowsTheVersionAlone)
{
    const QString settingsFile = QStringLiteral("/home/u/.config/tvlistor/tvlistor.ini");
    TAboutBox box(settingsFile, QStringLiteral("/usr/share/tvlistor/Tvlistor.html"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Tvlistor"));
    EXPECT_EQ(box.Version->text(), ProgramVersion);
    EXPECT_TRUE(box.OKButton->isDefault());
    // Where the settings are depends on the install; the box says which file is in use.
    EXPECT_EQ(box.lblSettingsFile->text(), settingsFile);
    EXPECT_EQ(box.lblSettingsFile->textFormat(), Qt::PlainText);
}

TEST(AboutBoxTest, EnterClosesWithOkAndEscWithCancel)
{
    const std::pair<Qt::Key, int> cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& [key, result] : cases) {
        TAboutBox box(QStringLiteral("/x/tvlistor.ini"), QStringLiteral("/x/Tvlistor.html"));
        box.show();
        ASSERT_TRUE(box.isVisible());
        QTest::keyClick(&box, key);
        EXPECT_FALSE(box.isVisible()) << key;
        EXPECT_EQ(box.result(), result) << key;
    }
}

} // namespace
