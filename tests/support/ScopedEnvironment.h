#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets or removes an environment variable for one scope and restores what was there before.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const QByteArray& value)
        : FName(name)
        , FOld(qgetenv(name))
        , FWasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // Removes the variable for one scope.
    explicit TScopedEnvironment(const char* name)
        : FName(name)
        , FOld(qgetenv(name))
        , FWasSet(qEnvironmentVariableIsSet(name))
    {
        qunsetenv(name);
    }
    ~TScopedEnvironment()
    {
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
    const char* FName;
    QByteArray FOld;
    bool FWasSet;
};
