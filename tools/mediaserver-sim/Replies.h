#pragma once

#include "CivilTime.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one EPG request asks for: the request number (EPG kind in the top byte, the channel's EPG
// id below) and the start= and end= times, when given.
struct TEpgQuery {
    std::uint64_t Channel = 0;
    std::optional<CivilSeconds> Start;
    std::optional<CivilSeconds> End;
};

// Builds the reply bodies of the server's request paths. Implementations are read-only after
// construction, so the server's threads share one.
class TReplySource {
public:
    virtual ~TReplySource() = default;
    // nullopt: the server has no such document (404).
    virtual std::optional<std::string> Version() const = 0;
    virtual std::optional<std::string> Favourites() const = 0;
    virtual std::optional<std::string> Channels() const = 0;
    virtual std::string Epg(const TEpgQuery& query) const = 0;
};

// Lower seven bytes of a request number: the channel's EPG id as the channel list writes it.
inline std::uint64_t EpgIdOf(std::uint64_t requestNumber) { return requestNumber & ((std::uint64_t{1} << 56) - 1); }

// The reply of a channel without programmes.
std::string EmptyEpgReply();

// One EPG reply file cut into programme blocks, so start= can drop the programmes that have ended.
class TEpgSample {
public:
    explicit TEpgSample(std::string text);
    // The whole days that move the first programme to end after reference, times of day kept.
    CivilSeconds ShiftAfter(CivilSeconds reference) const;
    // The programmes, every stamp moved by shift, that end after the query's start and start before
    // its end, when given; with days, the sample once a day from shift on until the end.
    std::string Reply(const TEpgQuery& query, CivilSeconds shift, bool days = false) const;

private:
    struct TProgramme {
        std::string Text; // "<programme ...</programme>" and the white space after it
        std::optional<CivilSeconds> Start;
        std::optional<CivilSeconds> Stop;
    };
    std::string FHead;
    std::vector<TProgramme> FProgrammes;
    std::string FTail;
};

// Replies from files laid out like the sample data folder; see --help for the layout.
class TFolderReplies : public TReplySource {
public:
    TFolderReplies(const std::filesystem::path& folder, bool today);
    std::optional<std::string> Version() const override { return FVersion; }
    std::optional<std::string> Favourites() const override { return FFavourites; }
    std::optional<std::string> Channels() const override { return FChannels; }
    std::string Epg(const TEpgQuery& query) const override;

private:
    const TEpgSample* SampleFor(std::uint64_t requestNumber) const;

    // --today: the moment the server started, which every sample is moved after (and after start=
    // when that is later).
    std::optional<CivilSeconds> FToday;
    std::optional<std::string> FVersion;
    std::optional<std::string> FFavourites;
    std::optional<std::string> FChannels;
    // Keyed by the map file's keys: the full request number, the EPG id, or "*".
    std::map<std::string, std::shared_ptr<const TEpgSample>> FEpg;
};

// Deterministic replies for ChannelCount channels with ProgrammeCount programmes each, with the
// text a real guide carries: entities, accents, four-byte characters, CDATA, genre codes.
class TGeneratedReplies : public TReplySource {
public:
    TGeneratedReplies(int channelCount, int programmeCount);
    std::optional<std::string> Version() const override;
    std::optional<std::string> Favourites() const override { return FFavourites; }
    std::optional<std::string> Channels() const override { return FChannels; }
    std::string Epg(const TEpgQuery& query) const override;

    static std::uint64_t EpgIdOfChannel(int index);

private:
    int FChannelCount;
    int FProgrammeCount;
    std::string FFavourites;
    std::string FChannels;
};

// How the stand-in departs from the replies of its source, to show what real servers send.
enum class TFavouritesForm {
    AsIs,
    Missing,  // 404, as a server where no favourites were ever defined
    Empty,    // 200 with an empty body
    EightBit, // Windows-1252, with the channels whose names are not plain ASCII among the favourites
};
struct TAlterations {
    TFavouritesForm Favourites = TFavouritesForm::AsIs;
    // The last channel of the list gets the ID BigChannelId.
    bool BigChannelId = false;
};
inline constexpr std::string_view BigChannelId = "18446744073709551557";

// Another source's replies, altered once when made.
class TAlteredReplies : public TReplySource {
public:
    TAlteredReplies(std::unique_ptr<TReplySource> inner, const TAlterations& alterations);
    std::optional<std::string> Version() const override { return FInner->Version(); }
    std::optional<std::string> Favourites() const override { return FFavourites; }
    std::optional<std::string> Channels() const override { return FChannels; }
    std::string Epg(const TEpgQuery& query) const override { return FInner->Epg(query); }

private:
    std::unique_ptr<TReplySource> FInner;
    std::optional<std::string> FFavourites;
    std::optional<std::string> FChannels;
};

std::string ReadWholeFile(const std::filesystem::path& path);
