#pragma once

#include "xmlreader/CustomXmlReader.h"

#include "base/Connection.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

struct THttpOptions;

// Reads the server's version reply: the "version" element at any depth, its "iver" attribute as
// an integer (missing or not a number ends the parse with an error) and its text.
class TGetVersion : public TCustomXmlReader {
public:
    quint32 intVersion = 0;
    QString strVersion;

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;
};

// Whether the server answers the version request with readable XML. Never raises; a raised stop
// flag abandons it. When it fails, failure (when given) gets why in a few words.
bool ServerVersionProbe(const TConnection& connection, const THttpOptions& http, const std::atomic<bool>* stop = nullptr,
                        QString* failure = nullptr);

// The connection test of the options dialog on a base URL being edited: "Succes!", CR LF and the
// server's version text. Every failure propagates; a raised stop flag abandons it (EAbort).
QString TestConnection(const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop = nullptr);
