// The ID3 values of clsMP3Infos: the ID3v1 record's fields, the ID3v2 frame table by
// element number, and the combined values that prefer the ID3v2 text.
#include "core/text_helpers.h"
#include "media/clsMP3Infos.h"

#include <array>

#include "media/detail/id3_text.h"

namespace kalvo {

namespace {

using Field = ID3v1Record::Field;

// The frame ids by element number.
constexpr std::array<const char*, 23> ElementIds {"TALB", "TPE1", "TBPM", "COMM", "TCOM", "TCOP", "TENC",
    "TCON", "TLEN", "TEXT", "TMED", "TOAL", "TOPE", "TIT2", "TRCK", "WXXX", "WOAF", "WOAR", "WOAS", "WORS",
    "WPAY", "WPUB", "TYER"};
// Ties the array's length to the last element, Year = 22, which needs 23 ids. It catches a missing
// or extra id, but not two ids in the wrong order.
static_assert(ElementIds.size() == std::size_t(ID3Element::Year) + 1);

using enum ID3Element;

} // namespace

const char* frameIdOf(ID3Element element)
{
    // A negative value turns into a very large unsigned number, so the one comparison below
    // rejects values on both sides of the range.
    const auto number = std::size_t(element);
    return number < ElementIds.size() ? ElementIds[number] : nullptr;
}

QString clsMP3Infos::ID3_Elements(ID3Element myElement) const
{
    const char* id = frameIdOf(myElement);
    // An absent frame yields a default entry and so an empty text. The tag flag is not looked at
    // here; element() adds that condition for the _v2 getters.
    return id ? m_colFrames.value(QString::fromLatin1(id)).text : QString();
}

void clsMP3Infos::setID3_Elements(ID3Element myElement, const QString& strValue)
{
    if (const char* id = frameIdOf(myElement)) {
        // Replaces the whole entry: the content read from the file is dropped with the old text,
        // so it cannot be taken for the content of the new one.
        m_colFrames.insert(QString::fromLatin1(id), {{}, detail::cleanFrameText(strValue)});
        // Marks the frame so that frameValues writes this text, even in a save that reads the
        // other frames afresh from the file. An empty text is marked too and so replaces the one
        // read.
        m_setFrames.insert(QString::fromLatin1(id));
    }
}

QString clsMP3Infos::element(ID3Element which) const
{
    // A text set while the file has no ID3v2 tag is therefore held and written, but the _v2
    // getters give "" until m_boolID3v2 is true.
    return m_boolID3v2 ? ID3_Elements(which) : QString();
}

QString clsMP3Infos::v1Field(ID3v1Record::Field field) const
{
    // The flag hides the record from reading only. Setters change the record regardless, and
    // updateFileInfos writes it when asked to, whatever the flag was before.
    return m_boolID3v1 ? cleanString(m_recID3v1.field(field)) : QString();
}

QString clsMP3Infos::combined(const QString& v2, const QString& v1) const
{
    if (!m_boolID3v1 && !m_boolID3v2)
        return {};
    // An empty ID3v2 text counts as none: with "" and "Blue" the result is "Blue". Clearing only
    // the _v2 value therefore brings the ID3v1 value back into view; the combined setters clear
    // both.
    return v2.isEmpty() ? v1 : v2;
}

// clang-format off
QString clsMP3Infos::ID3_Album() const { return combined(ID3_Album_v2(), ID3_Album_v1()); }
// Both versions get the full text. The ID3v2 half goes through setID3_Elements and is marked as
// set; the ID3v1 half goes straight into the record.
void clsMP3Infos::setID3_Album(const QString& v) { setID3_Album_v2(v); setID3_Album_v1(v); }
QString clsMP3Infos::ID3_Album_v1() const { return v1Field(Field::Album); }
void clsMP3Infos::setID3_Album_v1(const QString& v) { m_recID3v1.setField(Field::Album, v); }
QString clsMP3Infos::ID3_Album_v2() const { return element(Album); }
void clsMP3Infos::setID3_Album_v2(const QString& v) { setID3_Elements(Album, v); }

QString clsMP3Infos::ID3_Artist() const { return combined(ID3_Artist_v2(), ID3_Artist_v1()); }
void clsMP3Infos::setID3_Artist(const QString& v) { setID3_Artist_v2(v); setID3_Artist_v1(v); }
QString clsMP3Infos::ID3_Artist_v1() const { return v1Field(Field::Artist); }
void clsMP3Infos::setID3_Artist_v1(const QString& v) { m_recID3v1.setField(Field::Artist, v); }
QString clsMP3Infos::ID3_Artist_v2() const { return element(Artist); }
void clsMP3Infos::setID3_Artist_v2(const QString& v) { setID3_Elements(Artist, v); }

// ID3v1 has no field for the tempo, so there is nothing to fall back on: without an ID3v2 tag this
// is empty. The composer, lyricist and URL values work the same way.
QString clsMP3Infos::ID3_BPM() const { return element(BPM); }
void clsMP3Infos::setID3_BPM(const QString& v) { setID3_Elements(BPM, v); }

QString clsMP3Infos::ID3_Comment() const { return combined(ID3_Comment_v2(), ID3_Comment_v1()); }
void clsMP3Infos::setID3_Comment(const QString& v) { setID3_Comment_v2(v); setID3_Comment_v1(v); }
// Read through the record's own comment() instead of v1Field, so cleanString is not applied here.
QString clsMP3Infos::ID3_Comment_v1() const { return m_boolID3v1 ? m_recID3v1.comment() : QString(); }
void clsMP3Infos::setID3_Comment_v1(const QString& v) { m_recID3v1.setField(Field::Comment, v); }
QString clsMP3Infos::ID3_Comment_v2() const { return element(Comment); }
void clsMP3Infos::setID3_Comment_v2(const QString& v) { setID3_Elements(Comment, v); }

QString clsMP3Infos::ID3_Composer() const { return element(Composer); }
void clsMP3Infos::setID3_Composer(const QString& v) { setID3_Elements(Composer, v); }
QString clsMP3Infos::ID3_Lyricist() const { return element(Lyricist); }
void clsMP3Infos::setID3_Lyricist(const QString& v) { setID3_Elements(Lyricist, v); }

QString clsMP3Infos::ID3_SongTitle() const { return combined(ID3_SongTitle_v2(), ID3_SongTitle_v1()); }
void clsMP3Infos::setID3_SongTitle(const QString& v) { setID3_SongTitle_v2(v); setID3_SongTitle_v1(v); }
QString clsMP3Infos::ID3_SongTitle_v1() const { return v1Field(Field::Title); }
void clsMP3Infos::setID3_SongTitle_v1(const QString& v) { m_recID3v1.setField(Field::Title, v); }
QString clsMP3Infos::ID3_SongTitle_v2() const { return element(SongTitle); }
void clsMP3Infos::setID3_SongTitle_v2(const QString& v) { setID3_Elements(SongTitle, v); }

// The track is a number in the record, not a text field, so it has its own accessors and does not
// pass through v1Field.
QString clsMP3Infos::ID3_Track_v1() const { return m_boolID3v1 ? m_recID3v1.track() : QString(); }
void clsMP3Infos::setID3_Track_v1(const QString& v) { m_recID3v1.setTrack(v); }
QString clsMP3Infos::ID3_Track_v2() const { return element(Track); }
void clsMP3Infos::setID3_Track_v2(const QString& v) { setID3_Elements(Track, v); }

QString clsMP3Infos::ID3_URL() const { return element(URL); }
void clsMP3Infos::setID3_URL(const QString& v) { setID3_Elements(URL, v); }
QString clsMP3Infos::ID3_URLArtist() const { return element(URLArtist); }
void clsMP3Infos::setID3_URLArtist(const QString& v) { setID3_Elements(URLArtist, v); }
QString clsMP3Infos::ID3_URLAudio() const { return element(URLAudio); }
void clsMP3Infos::setID3_URLAudio(const QString& v) { setID3_Elements(URLAudio, v); }
QString clsMP3Infos::ID3_URLAudioSource() const { return element(URLAudioSource); }
void clsMP3Infos::setID3_URLAudioSource(const QString& v) { setID3_Elements(URLAudioSource, v); }
QString clsMP3Infos::ID3_URLInternetRadio() const { return element(URLInternetRadio); }
void clsMP3Infos::setID3_URLInternetRadio(const QString& v) { setID3_Elements(URLInternetRadio, v); }
QString clsMP3Infos::ID3_URLPayment() const { return element(URLPayment); }
void clsMP3Infos::setID3_URLPayment(const QString& v) { setID3_Elements(URLPayment, v); }
QString clsMP3Infos::ID3_URLPublisher() const { return element(URLPublisher); }
void clsMP3Infos::setID3_URLPublisher(const QString& v) { setID3_Elements(URLPublisher, v); }

QString clsMP3Infos::ID3_Year() const { return combined(ID3_Year_v2(), ID3_Year_v1()); }
void clsMP3Infos::setID3_Year(const QString& v) { setID3_Year_v2(v); setID3_Year_v1(v); }
QString clsMP3Infos::ID3_Year_v1() const { return v1Field(Field::Year); }
void clsMP3Infos::setID3_Year_v1(const QString& v) { m_recID3v1.setField(Field::Year, v); }
QString clsMP3Infos::ID3_Year_v2() const { return element(Year); }
void clsMP3Infos::setID3_Year_v2(const QString& v) { setID3_Elements(Year, v); }
// clang-format on

QString clsMP3Infos::ID3_Track() const
{
    if (!m_boolID3v1 && !m_boolID3v2)
        return {};
    // The track set through the frame table counts even without a tag in the file.
    const QString v2 = ID3_Elements(Track);
    // With only an ID3v1 record holding track 5, setting the ID3v2 track to "7" makes this give
    // "7" while ID3_Track_v2 still gives "". With combined() the result would stay "5".
    return v2.isEmpty() ? ID3_Track_v1() : v2;
}

QString clsMP3Infos::ID3_Genre() const
{
    // The result can be a text such as "Pop" or an ID3v1 number such as "13", depending on which
    // tag supplies it, so callers have to handle both forms.
    return combined(ID3_Genre_v2(), ID3_Genre_v1());
}

Result<void> clsMP3Infos::setID3_Genre(const QString& strValue)
{
    // Stored before the record can refuse the value: "Pop" returns an Error for the ID3v1 number,
    // yet the ID3v2 text is already "Pop". m_lngGenreID is left as it was.
    m_strGenreV2 = strValue;
    m_genreSet = true;
    return m_recID3v1.setGenre(strValue);
}

QString clsMP3Infos::ID3_Genre_v1() const
{
    // With an ID3v1 record this is never empty, since even "no genre" is given as its number.
    return m_boolID3v1 ? QString::number(m_recID3v1.genre()) : QString();
}

Result<void> clsMP3Infos::setID3_Genre_v1(const QString& strValue)
{
    // m_genreSet stays as it is, because it governs only the ID3v2 genre frame, which this does
    // not touch.
    return m_recID3v1.setGenre(strValue);
}

QString clsMP3Infos::ID3_Genre_v2() const
{
    return m_boolID3v2 ? m_strGenreV2 : QString();
}

void clsMP3Infos::setID3_Genre_v2(const QString& strValue)
{
    m_strGenreV2 = strValue;
    // From here on the frame is built by genreFrameText from this text and m_lngGenreID, instead
    // of being written back as read.
    m_genreSet = true;
}

void clsMP3Infos::setID3_GenreID_v2(std::int32_t myValue)
{
    m_lngGenreID = myValue;
    // Setting the number alone is enough to have the frame rebuilt from the held text. With "Pop",
    // 13 gives "(13)Pop" and 255 gives "Pop"; with an empty text, 17 gives "(17)". Further values
    // of the frame as read are then lost.
    m_genreSet = true;
}

} // namespace kalvo
