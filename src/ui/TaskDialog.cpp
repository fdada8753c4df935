#include "ui/TaskDialog.h"

#include "base/Exceptions.h"
#include "epg/GrabThread.h"
#include "epg/ProgressSink.h"
#include "ui/SizeGripPanel.h"
#include "ui/WindowGeometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* PanelButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(75, 25);
    // Enter must not cancel a grab; it closes the dialog once the grab is over (see WMGrabFinished).
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfrmTaskDialog::TfrmTaskDialog(TWindowPlace& place, QWidget* parent) : QDialog(parent), FPlace(place)
{
    setObjectName(QStringLiteral("frmTaskDialog"));
    setWindowTitle(tr("Grabbing EPG"));
    setSizeGripEnabled(false);

    meLOG = new QPlainTextEdit(this);
    meLOG->setObjectName(QStringLiteral("meLOG"));
    meLOG->setReadOnly(true);
    meLOG->setUndoRedoEnabled(false);
    meLOG->setLineWrapMode(QPlainTextEdit::NoWrap);
    meLOG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    SizeGripPanel1 = new TSizeGripPanel(this);
    SizeGripPanel1->setObjectName(QStringLiteral("SizeGripPanel1"));
    SizeGripPanel1->setFixedHeight(51);
    pbGrab = new QProgressBar(SizeGripPanel1);
    pbGrab->setObjectName(QStringLiteral("pbGrab"));
    pbGrab->setFixedHeight(25);
    SetProgress(0, 0);
    btnCopy = PanelButton(tr("C&opy"), QStringLiteral("btnCopy"), SizeGripPanel1);
    btnCancelOK = PanelButton(tr("&Cancel"), QStringLiteral("btnCancelOK"), SizeGripPanel1);

    // At the design width of 635 the buttons stand 376 and 488 pixels from the panel's left; they
    // keep their distance from the right edge when the window is resized.
    auto* buttons = new QHBoxLayout(SizeGripPanel1);
    buttons->setContentsMargins(8, 16, 72, 10);
    buttons->setSpacing(0);
    buttons->addWidget(pbGrab, 1);
    buttons->addSpacing(8);
    buttons->addWidget(btnCopy);
    buttons->addSpacing(37);
    buttons->addWidget(btnCancelOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(meLOG, 1);
    layout->addWidget(SizeGripPanel1);
    setTabOrder(btnCopy, btnCancelOK);

    connect(btnCopy, &QPushButton::clicked, this, &TfrmTaskDialog::btnCopyClick);
    connect(btnCancelOK, &QPushButton::clicked, this, &TfrmTaskDialog::btnCancelOKClick);
}

TfrmTaskDialog::~TfrmTaskDialog() = default;

void TfrmTaskDialog::TestGrab(TGrabJob job)
{
    if (GrabThread)
        throw EAssertionFailed(QStringLiteral("TfrmTaskDialog::TestGrab: a grab is running"));
    SetProgress(0, static_cast<int>(job.Channels.size()));
    GrabThread = std::make_unique<TGrabThread>(
        std::move(job),
        std::make_unique<TBlockingHandOver>(this, [this](const QString& line) { AddLine(line); }));
    connect(GrabThread.get(), &TGrabThread::ChannelsDone, this, &TfrmTaskDialog::SetProgress);
    // The thread's last act is this signal; the work is left to a queued call, so the thread has
    // left its run before it is waited for and released.
    connect(GrabThread.get(), &TGrabThread::GrabFinished, this, &TfrmTaskDialog::WMGrabFinished,
            Qt::QueuedConnection);
    btnCancelOK->setText(tr("&Cancel"));
    btnCancelOK->setDefault(false);
    GrabThread->start();
}

void TfrmTaskDialog::StopGrab()
{
    if (!GrabThread)
        return;
    GrabThread.reset();
    btnCancelOK->setText(tr("&OK"));
}

void TfrmTaskDialog::ClearLog() { meLOG->clear(); }

QString TfrmTaskDialog::LogText() const { return meLOG->toPlainText(); }

void TfrmTaskDialog::AddLine(const QString& line) { meLOG->appendPlainText(line); }

void TfrmTaskDialog::SetProgress(int done, int total)
{
    // A grab without channels has nothing to count; its bar fills once it has succeeded.
    pbGrab->setRange(0, qMax(total, 1));
    pbGrab->setValue(done);
    pbGrab->setFormat(total > 0 ? tr("%v of %m channels") : QString());
}

void TfrmTaskDialog::done(int result)
{
    if (!GrabThread)
        QDialog::done(result);
}

void TfrmTaskDialog::btnCancelOKClick()
{
    if (GrabThread)
        GrabThread->RequestStop();
    else
        accept();
}

void TfrmTaskDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc cancels a running grab as the button does; once it has ended, Esc closes as usual.
    if (GrabThread && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelOKClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmTaskDialog::btnCopyClick() { QGuiApplication::clipboard()->setText(meLOG->toPlainText()); }

void TfrmTaskDialog::WMGrabFinished()
{
    // A grab stopped by StopGrab has been waited for and released already.
    if (!GrabThread)
        return;
    GrabThread->wait();
    if (GrabThread->Succeeded())
        pbGrab->setValue(pbGrab->maximum());
    GrabThread.reset();
    btnCancelOK->setText(tr("&OK"));
    btnCancelOK->setDefault(true);
    emit GrabEnded();
}

void TfrmTaskDialog::setVisible(bool visible)
{
    // Restoring from the task bar shows it without this; only a new showing is placed.
    if (visible && !isVisible())
        ApplyWindowGeometry(*this, FPlace);
    QDialog::setVisible(visible);
}

void TfrmTaskDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising hides it too, and says nothing about where it is.
    if (!event->spontaneous())
        KeepWindowGeometry(*this, FPlace);
}
