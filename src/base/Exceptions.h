#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Every failure is an exception that carries its class name as text, because the error line the
// user sees prints both: "ERROR: MESSAGE:  Exception:x".
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    ~Exception() override;

    const QString& Message() const noexcept { return FMessage; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char* what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

#define TVLISTOR_EXCEPTION_CLASS(Name, Base)                                      \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        QString ClassName() const override { return QStringLiteral(#Name); }      \
    }

// A text that is not a number, date or time of the expected form.
TVLISTOR_EXCEPTION_CLASS(EConvertError, Exception);
// The user (or a signal) asked a running job to stop.
TVLISTOR_EXCEPTION_CLASS(EAbort, Exception);
// A file could not be created, opened, read or written.
TVLISTOR_EXCEPTION_CLASS(EInOutError, Exception);
TVLISTOR_EXCEPTION_CLASS(EFCreateError, EInOutError);
TVLISTOR_EXCEPTION_CLASS(EFOpenError, EInOutError);
// A caller broke a precondition; the message names where it was checked.
TVLISTOR_EXCEPTION_CLASS(EAssertionFailed, Exception);
// A running player could not be reached, or it refused what it was told.
TVLISTOR_EXCEPTION_CLASS(EOleError, Exception);
// A running player's object lacks the interface the program talks to.
TVLISTOR_EXCEPTION_CLASS(EIntfCastError, Exception);

// The C library's text for an errno value.
QString SystemErrorText(int error);
// EAbort "Aborted by user": how every job ends that was asked to stop.
[[noreturn]] void RaiseAborted();
// EFCreateError "Cannot create file "NAME". REASON".
[[noreturn]] void RaiseCreateError(const QString& fileName, const QString& reason);

// The message every integer conversion of the program fails with.
QString InvalidIntegerMessage(const QString& text);

// Class name and message of any exception, so error lines can be built from what was caught.
QString ExceptionClassName(const std::exception& e);
QString ExceptionMessage(const std::exception& e);

// "ERROR: MESSAGE:  " + class name + ":" + message.
QString ErrorLine(const std::exception& e);
