#include "server/VersionProbe.h"

#include "base/IntegerText.h"
#include "server/HttpGet.h"
#include "server/RequestPaths.h"

namespace {

QString ReadServerVersion(const QString& baseUrl)
{
    TGetVersion reader;
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String(HttpGet(baseUrl + VersionRequestPath));
    return reader.strVersion;
}

} // namespace

void TGetVersion::StartElement(std::string_view) {}

void TGetVersion::EndElement(std::string_view NodeName)
{
    if (NodeName != "version")
        return;
    intVersion = static_cast<quint32>(StrToInt(Attr.ValueText("iver")));
    strVersion = Text();
}

bool ServerVersionProbe(const TConnection& connection)
{
    // Any failure at all means "not usable now"; the caller then asks for other settings.
    try {
        ReadServerVersion(connection.BaseURL());
        return true;
    } catch (...) {
        return false;
    }
}

QString TestConnection(const QString& baseUrl) { return QStringLiteral("Succes!\r\n") + ReadServerVersion(baseUrl); }
