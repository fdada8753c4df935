#pragma once

#include <expat.h>

#include <QByteArray>

// The peer both parse benchmarks measure against: expat's SAX parser with handlers that do
// nothing. Returns whether expat accepted the document.
inline bool ExpatParses(const QByteArray& document)
{
    struct Ignore {
        static void XMLCALL Start(void*, const XML_Char*, const XML_Char**) {}
        static void XMLCALL End(void*, const XML_Char*) {}
        static void XMLCALL Text(void*, const XML_Char*, int) {}
    };
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, Ignore::Start, Ignore::End);
    XML_SetCharacterDataHandler(parser, Ignore::Text);
    const bool parsed = XML_Parse(parser, document.constData(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}
