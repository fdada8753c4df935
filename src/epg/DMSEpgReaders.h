#pragma once

#include "epg/EpgTime.h"
#include "epg/Genres.h"
#include "xmlreader/CustomXmlReader.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// How the converter writes a text element's line, indented to depth 2: what stands before its
// attributes and what follows its text, each one piece, as these lines are most of the output.
struct TXmltvTextTag {
    std::string_view Open;  // indent, "<" and the name
    std::string_view Close; // end tag and line end
};

// The title a programme gets when the server sent none that is not blank, nor a sub-title to stand
// for it: XMLTV requires a title that says something.
inline constexpr std::string_view FallbackTitle = "(no title)";

// The channel a grab asked a reply for.
struct TAskedChannel {
    // The grab file's key, as a number and as the channel element's id is made of it.
    std::int64_t EpgId = 0;
    std::string Id;
    // The reply came over a kept connection, so it may be one the server sent unasked.
    bool Unconfirmed = false;
};

// Converts a server EPG reply into XMLTV programme elements: per programme its titles, sub-titles,
// descriptions and at most one category, grouped by kind in that order whatever the reply's order.
// Whatever the reply holds, the output is well-formed XML: texts and attribute values are copied
// as written where XML allows it (AppendWellFormedXml), and a reply that ends inside a programme
// fails with "Unexpected EOF". Blank titles are left out, and a programme left without a title gets
// its first sub-title that is not blank as its title, else FallbackTitle.
class TDMSEpgToXmltv : public TFormatDMSEPG {
public:
    // The genre file is read here; it need not outlive the converter. The server's times are read
    // in the machine's time zone as it is now, until SetServerZone names another.
    explicit TDMSEpgToXmltv(const TMemIniFile& EnglishGenres);
    void Clear() override;
    // The zone the server's clock runs in (base/ServerZone.h).
    void SetServerZone(const QString& serverZone) { FZone = TLocalZone(serverZone); }

    // Hands the output to take whenever a megabyte of it is ready, so that a reply's programmes need
    // not be held whole; what is left at the end of a parse stays in Output().
    void SetOutputTaker(std::function<void(const QByteArray&)> take) { FTake = std::move(take); }
    // Programmes converted since Clear.
    int ProgrammeCount() const { return FProgrammeCount; }
    // Until set to none: every programme is written under that channel, whatever channel the reply
    // names (it may write the request number, or an id scheme of its own); a programme naming
    // another channel in an unconfirmed reply ends the parse with an error before anything of it is
    // written, and SuspectsStrayReply says so.
    void SetAskedChannel(std::optional<TAskedChannel> asked) { FAsked = std::move(asked); }
    // The last parse ended at a programme that showed its unconfirmed reply to be one nobody asked
    // for, maybe: it is to be asked for again on a fresh connection.
    bool SuspectsStrayReply() const { return FSuspectsStrayReply; }
    // Programmes since Clear whose channel attribute named no channel or another than the one asked for.
    int ForeignProgrammeCount() const { return FForeignProgrammeCount; }
    // Texts longer than this many bytes are cut there (before a character) as they are converted,
    // for a view that shows only their start; none are cut by default.
    void SetTextLimit(std::size_t bytes) { FTextLimit = bytes; }

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;
    void EndDocument() override;
    // The current programme is complete; appends its element to the output.
    virtual void EndProgramme();
    // Appends the current programme's lines inside its element, each with its line end: titles,
    // sub-titles, descriptions, the category. A long text is written a megabyte at a time, with the
    // stop flag checked in between and, when spill is set, out moved to the output.
    void AppendProgrammeContent(std::string& out, bool spill);
    // Appends text made well-formed to out, a megabyte at a time; between them, hands out to take
    // once it holds a megabyte (then empties it) and ends with EAbort when stop is set.
    static void WriteWellFormed(std::string_view text, QByteArray& out, const std::function<void(const QByteArray&)>& take,
                                const std::atomic<bool>* stop);
    // The attributes the line of the text element just read gets beside its tag (` lang="de"`);
    // none here.
    virtual std::string TextAttributes() const { return {}; }

    // Leaves out sub-title and desc elements whose text is blank (IsBlankXmlText).
    bool FOmitBlankTexts = false;
    // Every genre code with a name gives a category, each once, in reply order; otherwise only the
    // last code counts.
    bool FEveryGenre = false;
    // A genre code without a name gives its content class's name (TGenreTable::ClassName).
    bool FGenreClassFallback = false;
    // Where a text line's text lies in the string it was appended to.
    struct TTextPlace {
        std::size_t At;
        std::size_t Size;
    };
    // When set, a text line gets its text as the server wrote it, and its place is added here: a
    // converter that keeps programmes until later keeps no more than the reply this way, where a
    // text made well-formed may be five times as long (a title of "&"). WriteWellFormed makes it so.
    std::vector<TTextPlace>* FRawTexts = nullptr;
    // A text repeated within one programme (same element, attributes and words) is written once.
    bool FDropRepeatedTexts = false;
    mutable TLocalZone FZone;
    // The current programme's attribute values made well-formed, kept for their capacity.
    std::string FStart;
    std::string FStop;
    std::string FChannel;
    // Its start tag's attributes, converted when the start tag is read so that a bad time fails
    // there.
    std::string FAttributes;

private:
    // A text element of the current programme as the server wrote it: a view into the reply, or,
    // when the reader had to copy it, its place in FCopies.
    struct TKeptText {
        std::string_view Text;
        std::size_t CopyAt;
        std::string Attributes;
    };
    void ClearProgramme();
    void Keep(std::vector<TKeptText>& texts);
    std::string_view TextOf(const TKeptText& kept) const;
    // Whether the text, made well-formed, is blank (IsBlankXmlText).
    bool IsBlank(std::string_view text);
    void AppendLine(std::string& out, const TXmltvTextTag& tag, std::string_view attributes, std::string_view text, bool spill);
    // Appends the lines of a kind of text (all but the blank ones when omitBlank), each text once
    // when FDropRepeatedTexts; returns how many it appended.
    int AppendTextLines(std::string& out, const TXmltvTextTag& tag, const std::vector<TKeptText>& texts, bool omitBlank, bool spill);
    void Spill(std::string& out);
    [[noreturn]] void RaiseForeignProgramme();

    TGenreTable FEnglishGenres;
    std::vector<TKeptText> FTitles;
    std::vector<TKeptText> FSubTitles;
    std::vector<TKeptText> FDescriptions;
    std::string FCopies;
    // The category line, with its line end, or nothing.
    std::string FCategory;
    // The programme element being written, and a piece of a text whose blankness is in question.
    std::string FProgramme;
    std::string FScratch;
    std::function<void(const QByteArray&)> FTake;
    std::size_t FTextLimit = std::string_view::npos;
    int FProgrammeCount = 0;
    std::optional<TAskedChannel> FAsked;
    int FForeignProgrammeCount = 0;
    // Part of this reply's output went to FTake, so it can no longer be taken back.
    bool FOutputTaken = false;
    bool FSuspectsStrayReply = false;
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
