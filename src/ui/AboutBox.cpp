/*
 * Builds the About dialog in code. A sunken panel holds a grid of labels: the program's icon, name
 * and version, a user-guide link, the settings file path, and the Qt and libcurl versions with
 * links to their sites. An OK button sits below the panel. Link labels open their targets through
 * QDesktopServices, and the outer layout fixes the dialog to its content's size.
 */
#include "ui/AboutBox.h"

#include "base/Settings.h"
#include "base/Version.h"
#include "ui/Icons.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <curl/curlver.h>

namespace {

// Each widget gets an object name equal to its member's name, so findChild or a style sheet can
// reach it by that name.
QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A link opened in the desktop's own program for it.
QLabel* Link(QWidget* parent, const char* name, const QString& text, const QUrl& target)
{
    // The visible text is HTML-escaped because the label renders the anchor as rich text; the URL
    // goes in as QUrl::toString gives it.
    QLabel* label = Label(parent, name, QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toString(), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label is the connection's context, so the connection ends with the label. openUrl hands
    // the link to the desktop, so a local file opens in its default program.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

} // namespace

TAboutBox::TAboutBox(const QString& settingsFile, const QString& helpFile, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));

    Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    // The label has no text. It shows only the 32-pixel pixmap, and its fixed size keeps the icon
    // column narrow.
    ProgramIcon = Label(Panel1, "ProgramIcon", {});
    ProgramIcon->setPixmap(SvgPixmap(QStringLiteral("tvlistor"), 32));
    ProgramIcon->setFixedSize(32, 32);
    ProductName = Label(Panel1, "ProductName", QStringLiteral("Tvlistor"));
    QFont nameFont = ProductName->font();
    nameFont.setBold(true);
    ProductName->setFont(nameFont);
    Version = Label(Panel1, "Version", ProgramVersion);
    lblMakerCaption = Label(Panel1, "lblMakerCaption", tr("User guide:"));
    // helpFile is a local path, turned into a file URL for the link.
    llMakerSite = Link(Panel1, "llMakerSite", QStringLiteral("Tvlistor.html"),
                       QUrl::fromLocalFile(helpFile));
    // Where the settings are depends on the install, so the box names the file in use.
    lblSettingsCaption = Label(Panel1, "lblSettingsCaption", tr("Settings file:"));
    lblSettingsFile = Label(Panel1, "lblSettingsFile", settingsFile);
    // Plain text, so a path containing '<' or '&' shows as written rather than being read as
    // markup; being selectable lets the user copy it.
    lblSettingsFile->setTextFormat(Qt::PlainText);
    lblSettingsFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label1 = Label(Panel1, "Label1", tr("XMLTV guides from a DVBViewer Media Server"));
    Label2 = Label(Panel1, "Label2", tr("Built with:"));
    // qVersion gives the Qt library loaded at run time, while LIBCURL_VERSION below is the libcurl
    // header version at build time.
    Label3 = Label(Panel1, "Label3", QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    llLibrarySite = Link(Panel1, "llLibrarySite", QStringLiteral("qt.io"), QUrl(QStringLiteral("https://www.qt.io/")));
    Label4 = Label(Panel1, "Label4", QStringLiteral("libcurl ") + QStringLiteral(LIBCURL_VERSION));
    llCurlSite = Link(Panel1, "llCurlSite", QStringLiteral("curl.se"), QUrl(QStringLiteral("https://curl.se/")));

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // The icon spans rows 0 and 1 beside the name and version. Rows 2 and 6 hold no widgets and
    // serve as spacers with minimum heights. Column 1 takes spare width and row 10 takes spare
    // height.
    grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(Version, 1, 1, 1, 2);
    grid->setRowMinimumHeight(2, 12);
    grid->addWidget(lblMakerCaption, 3, 0);
    grid->addWidget(llMakerSite, 3, 1, 1, 2);
    grid->addWidget(lblSettingsCaption, 4, 0);
    grid->addWidget(lblSettingsFile, 4, 1, 1, 2);
    grid->addWidget(Label1, 5, 0, 1, 3);
    grid->setRowMinimumHeight(6, 8);
    grid->addWidget(Label2, 7, 0, 1, 3);
    grid->addWidget(Label3, 8, 0, 1, 2);
    grid->addWidget(llLibrarySite, 8, 2);
    grid->addWidget(Label4, 9, 0, 1, 2);
    grid->addWidget(llCurlSite, 9, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(10, 1);

    OKButton = new QPushButton(tr("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setMinimumWidth(75);
    // As the default button, OK is triggered by Enter; Esc rejects through QDialog's own handling.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Panel1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    setMinimumSize(298, 302);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
