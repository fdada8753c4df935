#pragma once

#include "epg/Genres.h"
#include "xmlreader/CustomXmlReader.h"

#include <QByteArray>

#include <string>

class TMemIniFile;

// Re-indents a server EPG reply as readable XML: the document element and the programmes with their
// attributes, the containers, and one line per text element of depth 2 and 3. Text and attribute
// values are copied as the server wrote them, references included. Call Clear before each reply.
class TFormatDMSEPG : public TCustomXmlReader {
public:
    virtual void Clear();
    // UTF-8 text, CR LF line ends.
    const QByteArray& Output() const { return FOutput; }

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;

    QByteArray FOutput;
};

// Converts a server EPG reply into XMLTV programme elements: per programme its titles, sub-titles,
// descriptions and at most one category, grouped by kind in that order whatever the reply's order.
// Whatever the reply holds, the output is well-formed XML: texts and attribute values are copied
// as written where XML allows it (AppendWellFormedXml), and a reply that ends inside a programme
// fails with "Unexpected EOF".
class TDMSEpgToXmltv : public TFormatDMSEPG {
public:
    // The genre file is read here; it need not outlive the converter.
    explicit TDMSEpgToXmltv(const TMemIniFile& EnglishGenres);
    void Clear() override;

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;
    void EndDocument() override;
    // The current programme is complete; appends its element to the output.
    virtual void EndProgramme();
    // Appends the text element just read (Texts[3]) as one line <tag attributes>text</tag>, unless
    // FOmitBlankTexts leaves it out.
    void AppendTextLine(std::string& lines, std::string_view tag, std::string_view attributes);
    // Appends the category line of the genre code just read (Texts[2]) to FCategory, when the genre
    // file names a genre for it.
    void AppendCategoryLine();

    // Leaves out title, sub-title and desc elements whose text is blank (IsBlankXmlText).
    bool FOmitBlankTexts = false;
    // The current programme's attribute values made well-formed, kept for their capacity.
    std::string FStart;
    std::string FStop;
    std::string FChannel;
    // Its start tag's attributes, converted when the start tag is read so that a bad time fails
    // there.
    std::string FAttributes;
    // Finished lines of the current programme, each with its line end.
    std::string FTitles;
    std::string FSubTitles;
    std::string FDescriptions;
    std::string FCategory;

private:
    void ClearProgramme();

    TGenreTable FEnglishGenres;
};

// Counts the "programme" start tags of a server EPG reply, at any depth. Call Clear before each reply.
class TDMSCountProgrammeItems : public TCustomXmlReader {
public:
    void Clear() { FCount = 0; }
    int Count() const { return FCount; }

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;

private:
    int FCount = 0;
};
