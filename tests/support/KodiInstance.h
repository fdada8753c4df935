#pragma once

#include "base/Settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A virtual screen (Xvfb) on a free display for the lifetime of this object.
class TVirtualScreen {
public:
    TVirtualScreen();
    ~TVirtualScreen();
    TVirtualScreen(const TVirtualScreen&) = delete;
    TVirtualScreen& operator=(const TVirtualScreen&) = delete;

    // ":N"
    const QString& Display() const { return FDisplay; }

private:
    QProcess FProcess;
    QString FDisplay;
};

// Kodi (Debian kodi 20) with its PVR add-ons on a virtual screen of its own (Xvfb, Mesa), with a
// private HOME, remote control over JSON-RPC on TCP 127.0.0.1:9090 — a fixed port, so the test
// runs in a network namespace of its own (PRIVATE_NETWORK). Kodi's time zone is TZ's when set.
//
//   TKodiInstance kodi({{"pvr.dvbviewer", {{"host", "127.0.0.1"}, {"webport", "8089"}}}});
//   kodi.WaitForChannels(7, 60000);
//   kodi.Call("Player.GetItem", {{"playerid", 1}});
//   StartProgramOn(kodi.Display());                  // another program on the same screen
//
// The constructor returns once Kodi answers and the add-ons are enabled; it throws
// std::runtime_error with Kodi's log when Kodi does not start. The destructor quits Kodi.
class TKodiInstance {
public:
    // An add-on to enable, and the settings of its settings.xml.
    struct TAddOn {
        QString Id;
        QMap<QString, QString> Settings;
    };

    explicit TKodiInstance(const QList<TAddOn>& addOns);
    ~TKodiInstance();
    TKodiInstance(const TKodiInstance&) = delete;
    TKodiInstance& operator=(const TKodiInstance&) = delete;

    // Whether kodi, Xvfb and the add-on are installed (scripts/bootstrap test installs them).
    static bool Installed(const QString& addOnId);

    // One JSON-RPC call; its result. Throws EKodiError as the program's own calls do.
    QJsonValue Call(const QString& method, const QJsonObject& params = {}, int timeoutMs = 10000) const;
    // Kodi's TV and radio channels (label, channelid, uniqueid, channelnumber) once there are at
    // least count of them; throws std::runtime_error with Kodi's log when they do not come in time.
    QJsonArray WaitForChannels(int count, int timeoutMs) const;

    // The X display Kodi shows on, ":N".
    const QString& Display() const { return FScreen.Display(); }
    // How the program reaches it: the default connection.
    TKodiConnection Connection() const { return {}; }
    // Kodi's own log, for failure messages.
    QString Log() const;

private:
    [[noreturn]] void Fail(const QString& what) const;

    QTemporaryDir FHome;
    TVirtualScreen FScreen;
    QProcess FKodi;
};
