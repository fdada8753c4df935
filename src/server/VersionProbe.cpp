/*
 * Fetches the server's version reply over HTTP and parses it with TGetVersion, which keeps the
 * version element's iver number and text. ServerVersionProbe turns every exception into false,
 * with an optional short reason. TestConnection lets exceptions through and puts a success line
 * before the version text.
 */
#include "server/VersionProbe.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "server/ConnectionHint.h"
#include "server/HttpGet.h"
#include "server/RequestPaths.h"

namespace {

QString ReadServerVersion(const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop)
{
    TGetVersion reader;
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String(HttpGet(baseUrl + VersionRequestPath, http, stop));
    return reader.strVersion;
}

} // namespace

void TGetVersion::StartElement(std::string_view) {}

// The values are taken at the closing tag. If a reply held a second version element, its values
// would replace the first's.
void TGetVersion::EndElement(std::string_view NodeName)
{
    if (NodeName != "version")
        return;
    intVersion = static_cast<quint32>(StrToInt(Attr.ValueText("iver")));
    strVersion = Text();
}

bool ServerVersionProbe(const TConnection& connection, const THttpOptions& http, const std::atomic<bool>* stop, QString* failure)
{
    // Any failure at all means "not usable now"; the caller then asks for other settings.
    try {
        // The version read is not used; success here means only that no exception was raised.
        ReadServerVersion(connection.BaseURL(), http, stop);
        return true;
    } catch (const EGetError& e) {
        if (failure)
            *failure = ShortFailureReason(e.Failure());
    } catch (const std::exception& e) {
        if (failure)
            *failure = ExceptionMessage(e);
    } catch (...) {
    }
    return false;
}

QString TestConnection(const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop)
{
    return QStringLiteral("Succes!\r\n") + ReadServerVersion(baseUrl, http, stop);
}
