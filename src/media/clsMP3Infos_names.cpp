// The readable values of clsMP3Infos by name, for callers that choose them at run time.
#include "media/clsMP3Infos.h"

#include <functional>
#include <utility>
#include <vector>

namespace kalvo {

namespace {

using Getter = std::function<QString(const clsMP3Infos&)>;

// The two words are fixed text, not translated, so an exported boolean column reads the same in
// every language.
QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Wraps a getter of whatever integer type it returns, so one template serves the one-byte header
// fields as well as the 64-bit counts. The member pointer must be const, because the table works
// on a const instance.
template<typename T> Getter number(T (clsMP3Infos::*getter)() const)
{
    // A std::uint8_t such as Version is promoted to int here, so a value of 3 gives "3" and not
    // the character with code 3.
    return [getter](const clsMP3Infos& m) { return QString::number((m.*getter)()); };
}

Getter flag(bool (clsMP3Infos::*getter)() const)
{
    return [getter](const clsMP3Infos& m) { return boolText((m.*getter)()); };
}

// The text is passed on unchanged, so an absent tag value arrives as the empty text its getter
// returns.
Getter text(QString (clsMP3Infos::*getter)() const)
{
    return [getter](const clsMP3Infos& m) { return (m.*getter)(); };
}

// In the order of the class's public members.
const std::vector<std::pair<QString, Getter>>& getters()
{
    using C = clsMP3Infos;
    // Built once, on the first call. A row's position is the index that propertyIndex hands out,
    // so a row inserted in the middle shifts the index of each row after it. Names must differ by
    // more than case, or the later row could not be reached by name.
    static const std::vector<std::pair<QString, Getter>> table {
        {"FilePath", text(&C::FilePath)},
        {"FileSize", text(&C::FileSize)},
        {"Version", number(&C::Version)},
        {"Layer", number(&C::Layer)},
        {"CRCProtected", flag(&C::CRCProtected)},
        {"Bitrate", number(&C::Bitrate)},
        {"Frequency", number(&C::Frequency)},
        {"Padding", flag(&C::Padding)},
        {"PrivateBit", flag(&C::PrivateBit)},
        {"ChannelMode", number(&C::ChannelMode)},
        {"ChannelModeExtention", number(&C::ChannelModeExtention)},
        {"Copyright", flag(&C::Copyright)},
        {"Original", flag(&C::Original)},
        {"Emphasis", number(&C::Emphasis)},
        {"VersionText", text(&C::VersionText)},
        {"LayerText", text(&C::LayerText)},
        {"ChannelModeText", text(&C::ChannelModeText)},
        {"EmphasisText", text(&C::EmphasisText)},
        {"FrameSize", number(&C::FrameSize)},
        {"Frames", number(&C::Frames)},
        {"Seconds", number(&C::Seconds)},
        {"HeaderPosition", number(&C::HeaderPosition)},
        {"boolID3v1", flag(&C::boolID3v1)},
        {"boolID3v2", flag(&C::boolID3v2)},
        {"ID3_Album", text(&C::ID3_Album)},
        {"ID3_Album_v1", text(&C::ID3_Album_v1)},
        {"ID3_Album_v2", text(&C::ID3_Album_v2)},
        {"ID3_Artist", text(&C::ID3_Artist)},
        {"ID3_Artist_v1", text(&C::ID3_Artist_v1)},
        {"ID3_Artist_v2", text(&C::ID3_Artist_v2)},
        {"ID3_BPM", text(&C::ID3_BPM)},
        {"ID3_Comment", text(&C::ID3_Comment)},
        {"ID3_Comment_v1", text(&C::ID3_Comment_v1)},
        {"ID3_Comment_v2", text(&C::ID3_Comment_v2)},
        {"ID3_Composer", text(&C::ID3_Composer)},
        {"ID3_Genre", text(&C::ID3_Genre)},
        {"ID3_Genre_v1", text(&C::ID3_Genre_v1)},
        {"ID3_Genre_v2", text(&C::ID3_Genre_v2)},
        {"ID3_Lyricist", text(&C::ID3_Lyricist)},
        {"ID3_SongTitle", text(&C::ID3_SongTitle)},
        {"ID3_SongTitle_v1", text(&C::ID3_SongTitle_v1)},
        {"ID3_SongTitle_v2", text(&C::ID3_SongTitle_v2)},
        {"ID3_Track", text(&C::ID3_Track)},
        {"ID3_Track_v1", text(&C::ID3_Track_v1)},
        {"ID3_Track_v2", text(&C::ID3_Track_v2)},
        {"ID3_URL", text(&C::ID3_URL)},
        {"ID3_URLArtist", text(&C::ID3_URLArtist)},
        {"ID3_URLAudio", text(&C::ID3_URLAudio)},
        {"ID3_URLAudioSource", text(&C::ID3_URLAudioSource)},
        {"ID3_URLInternetRadio", text(&C::ID3_URLInternetRadio)},
        {"ID3_URLPayment", text(&C::ID3_URLPayment)},
        {"ID3_URLPublisher", text(&C::ID3_URLPublisher)},
        {"ID3_Year", text(&C::ID3_Year)},
        {"ID3_Year_v1", text(&C::ID3_Year_v1)},
        {"ID3_Year_v2", text(&C::ID3_Year_v2)},
        {"MP3_Length", text(&C::MP3_Length)},
    };
    return table;
}

} // namespace

const QStringList& clsMP3Infos::propertyNames()
{
    // Taken from the table itself, so position i here and index i in propertyText(int) mean the
    // same value.
    static const QStringList names = [] {
        QStringList list;
        for (const auto& entry : getters())
            list.append(entry.first);
        return list;
    }();
    return names;
}

QString clsMP3Infos::propertyText(const QString& name) const
{
    // An unknown name becomes -1, which the index overload turns into an empty text, so no
    // separate check is needed here.
    return propertyText(propertyIndex(name));
}

int clsMP3Infos::propertyIndex(QStringView name)
{
    const std::vector<std::pair<QString, Getter>>& table = getters();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The whole name is compared, so "ID3_Year" does not stop at "ID3_Year_v1". For example
        // "version" matches the third row and gives 2.
        if (QStringView(table[i].first).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QString clsMP3Infos::propertyText(int index) const
{
    const std::vector<std::pair<QString, Getter>>& table = getters();
    // The negative test comes first, so that the cast to the unsigned size type only sees values
    // from 0 up.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return {};
    // The getter runs on this instance at the time of the call, so values changed by a setter show
    // up without the index being looked up again.
    return table[static_cast<std::size_t>(index)].second(*this);
}

} // namespace kalvo
