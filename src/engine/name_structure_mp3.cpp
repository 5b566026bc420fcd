// The placeholders drawn from an MP3 file's tags and audio header. Unlike the others they are
// found with regard to case, so "<id3_artist>" stays as it is written.

#include <algorithm>
#include <array>

#include "engine/detail/Expansion.h"
#include "media/clsMP3Infos.h"

namespace kalvo::detail {

namespace {

struct Mp3Placeholder {
    const char16_t* text;
    QString (clsMP3Infos::*value)() const;
};

// In the order of replacement. Each is replaced in one sweep, so a value is searched again
// only by the placeholders after it and the pass always ends.
constexpr std::array<Mp3Placeholder, 15> Mp3Placeholders {{
    {u"<ID3_Artist>", &clsMP3Infos::ID3_Artist},
    {u"<ID3_Artist_v1>", &clsMP3Infos::ID3_Artist_v1},
    {u"<ID3_Artist_v2>", &clsMP3Infos::ID3_Artist_v2},
    {u"<ID3_SongTitle>", &clsMP3Infos::ID3_SongTitle},
    {u"<ID3_SongTitle_v1>", &clsMP3Infos::ID3_SongTitle_v1},
    {u"<ID3_SongTitle_v2>", &clsMP3Infos::ID3_SongTitle_v2},
    {u"<ID3_Album>", &clsMP3Infos::ID3_Album},
    {u"<ID3_Album_v1>", &clsMP3Infos::ID3_Album_v1},
    {u"<ID3_Album_v2>", &clsMP3Infos::ID3_Album_v2},
    {u"<ID3_Year>", &clsMP3Infos::ID3_Year},
    {u"<ID3_Comment>", &clsMP3Infos::ID3_Comment},
    {u"<ID3_Comment_v1>", &clsMP3Infos::ID3_Comment_v1},
    {u"<ID3_Comment_v2>", &clsMP3Infos::ID3_Comment_v2},
    {u"<ID3_Track>", &clsMP3Infos::ID3_Track},
    {u"<MP3_Length>", &clsMP3Infos::MP3_Length},
}};

bool holdsMp3Placeholder(WorkingText& text)
{
    if (!text.containsExact(u"<ID3_") && !text.containsExact(u"<MP3_Length>"))
        return false;
    return std::any_of(Mp3Placeholders.begin(), Mp3Placeholders.end(),
        [&](const Mp3Placeholder& placeholder) { return text.containsExact(placeholder.text); });
}

} // namespace

void expandMp3Placeholders(Expansion& e)
{
    // Without one of these placeholders, spelt as they are, the file is never opened: most
    // rows of a long list are no MP3 at all.
    if (!holdsMp3Placeholder(e.text))
        return;
    clsMP3Infos info;
    info.setFilePath(e.key);
    // A missing or unreadable file leaves every value empty, which is the value it gets.
    (void)info.getFileInfos();
    for (const Mp3Placeholder& placeholder : Mp3Placeholders)
        e.text.replaceExact(QString::fromUtf16(placeholder.text), (info.*placeholder.value)());
}

} // namespace kalvo::detail
