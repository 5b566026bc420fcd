#pragma once

#include <cstdint>
#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>

#include "media/ID3v1Record.h"
#include "media/detail/id3v2_reader.h"
#include "media/detail/mpeg_header.h"
#include "platform/Result.h"
#include "platform/rewrite/file_rewrite.h"

namespace kalvo {

class FileRegions;

// The element numbers by which the ID3 members and the tag editor reach the frames of an
// ID3v2 tag, each named after the frame it stands for. The numbers are fixed: callers and
// the frame table count on them.
enum class ID3Element {
    Album = 0, // TALB
    Artist = 1, // TPE1
    BPM = 2, // TBPM
    Comment = 3, // COMM
    Composer = 4, // TCOM
    Copyright = 5, // TCOP
    EncodedBy = 6, // TENC
    Genre = 7, // TCON
    Length = 8, // TLEN
    Lyricist = 9, // TEXT
    MediaType = 10, // TMED
    OriginalAlbum = 11, // TOAL
    OriginalArtist = 12, // TOPE
    SongTitle = 13, // TIT2
    Track = 14, // TRCK
    URL = 15, // WXXX
    URLAudio = 16, // WOAF
    URLArtist = 17, // WOAR
    URLAudioSource = 18, // WOAS
    URLInternetRadio = 19, // WORS
    URLPayment = 20, // WPAY
    URLPublisher = 21, // WPUB
    Year = 22, // TYER
};

// The frame id an element stands for, such as "TALB"; nullptr for a value outside the
// enumeration.
const char* frameIdOf(ID3Element element);

// The information of one MP3 file: its first MPEG audio frame header with the length
// derived from it, its ID3v1 record and its ID3v2 tag. Each user keeps its own instance:
// set FilePath, call getFileInfos, then read the values; the setters change only the
// instance. The names of the readable values are also the columns of the MP3 export.
class clsMP3Infos final {
public:
    clsMP3Infos() = default;

    QString FilePath() const { return m_FilePath; }
    // Clears every value read from the previous file before taking the path.
    void setFilePath(const QString& sValue);

    // False only when no regular file exists at FilePath; a file that cannot be read or
    // is malformed gives true with the values that could be read. A file that a cut-off save
    // left part-written is read as that save's end will leave it, which its next save
    // brings about first.
    bool getFileInfos();
    // Whether the file read was left part-written by a cut-off save (CutOff: the next save
    // finishes it; Damaged: cut or changed since, nothing can).
    FinishedContents::State cutOffSave() const { return m_cutOffSave; }

    // The frame header. FileSize leaves out the ID3v2 tag; HeaderPosition is the offset of
    // the header's first byte from the start of the file, counted from 0.
    QString FileSize() const { return QString::number(m_FileSize); }
    std::uint8_t Version() const { return m_header.version; }
    std::uint8_t Layer() const { return m_header.layer; }
    // The header's protection bit itself: true means the frames carry no CRC.
    bool CRCProtected() const { return m_header.protectionBit; }
    // kbit/s.
    std::int32_t Bitrate() const { return m_header.bitrate / 1000; }
    std::int32_t Frequency() const { return m_header.frequency; }
    bool Padding() const { return m_header.padding; }
    bool PrivateBit() const { return m_header.privateBit; }
    std::uint8_t ChannelMode() const { return m_header.channelMode; }
    std::uint8_t ChannelModeExtention() const { return m_header.modeExtension; }
    bool Copyright() const { return m_header.copyright; }
    bool Original() const { return m_header.original; }
    std::uint8_t Emphasis() const { return m_header.emphasis; }
    QString VersionText() const;
    QString LayerText() const;
    QString ChannelModeText() const;
    QString EmphasisText() const;
    std::int32_t FrameSize() const { return m_header.frameSize; }
    qint64 Frames() const { return m_Frames; }
    qint64 Seconds() const { return m_Seconds; }
    qint64 HeaderPosition() const { return m_HeaderPosition; }

    bool boolID3v1() const { return m_boolID3v1; }
    void setBoolID3v1(bool blnValue) { m_boolID3v1 = blnValue; }
    bool boolID3v2() const { return m_boolID3v2; }
    void setBoolID3v2(bool blnValue) { m_boolID3v2 = blnValue; }

    // Combined values (the ID3v2 text when there is one, else the ID3v1 field) and the
    // values of each version. A combined setter sets both versions.
    QString ID3_Album() const;
    void setID3_Album(const QString& strValue);
    QString ID3_Album_v1() const;
    void setID3_Album_v1(const QString& strValue);
    QString ID3_Album_v2() const;
    void setID3_Album_v2(const QString& strValue);
    QString ID3_Artist() const;
    void setID3_Artist(const QString& strValue);
    QString ID3_Artist_v1() const;
    void setID3_Artist_v1(const QString& strValue);
    QString ID3_Artist_v2() const;
    void setID3_Artist_v2(const QString& strValue);
    QString ID3_BPM() const;
    void setID3_BPM(const QString& strValue);
    QString ID3_Comment() const;
    void setID3_Comment(const QString& strValue);
    QString ID3_Comment_v1() const;
    void setID3_Comment_v1(const QString& strValue);
    QString ID3_Comment_v2() const;
    void setID3_Comment_v2(const QString& strValue);
    QString ID3_Composer() const;
    void setID3_Composer(const QString& strValue);
    // Genres: the ID3v1 genre as its number; the ID3v2 genre as the tag gives it.
    QString ID3_Genre() const;
    // Sets the ID3v2 genre text, then the ID3v1 genre number; an Error when the value is
    // not a number from 0 to 255 (the ID3v2 text is set all the same).
    Result<void> setID3_Genre(const QString& strValue);
    QString ID3_Genre_v1() const;
    Result<void> setID3_Genre_v1(const QString& strValue);
    QString ID3_Genre_v2() const;
    void setID3_Genre_v2(const QString& strValue);
    // The genre number written with the ID3v2 genre text; 255 is no genre.
    void setID3_GenreID_v2(std::int32_t myValue);
    QString ID3_Lyricist() const;
    void setID3_Lyricist(const QString& strValue);
    QString ID3_SongTitle() const;
    void setID3_SongTitle(const QString& strValue);
    QString ID3_SongTitle_v1() const;
    void setID3_SongTitle_v1(const QString& strValue);
    QString ID3_SongTitle_v2() const;
    void setID3_SongTitle_v2(const QString& strValue);
    QString ID3_Track() const;
    QString ID3_Track_v1() const;
    // Only a number that rounds to 0 to 255 changes the record.
    void setID3_Track_v1(const QString& strValue);
    QString ID3_Track_v2() const;
    void setID3_Track_v2(const QString& strValue);
    QString ID3_URL() const;
    void setID3_URL(const QString& strValue);
    QString ID3_URLArtist() const;
    void setID3_URLArtist(const QString& strValue);
    QString ID3_URLAudio() const;
    void setID3_URLAudio(const QString& strValue);
    QString ID3_URLAudioSource() const;
    void setID3_URLAudioSource(const QString& strValue);
    QString ID3_URLInternetRadio() const;
    void setID3_URLInternetRadio(const QString& strValue);
    QString ID3_URLPayment() const;
    void setID3_URLPayment(const QString& strValue);
    QString ID3_URLPublisher() const;
    void setID3_URLPublisher(const QString& strValue);
    QString ID3_Year() const;
    void setID3_Year(const QString& strValue);
    QString ID3_Year_v1() const;
    void setID3_Year_v1(const QString& strValue);
    QString ID3_Year_v2() const;
    void setID3_Year_v2(const QString& strValue);

    // The playing time in whole seconds; "" without a valid frame header.
    QString MP3_Length() const;

    // One ID3v2 frame by its element; "" for a value outside the enumeration, which the
    // setter ignores. Unlike the _v2 values it gives a text set here even when the file had
    // no ID3v2 tag.
    QString ID3_Elements(ID3Element myElement) const;
    void setID3_Elements(ID3Element myElement, const QString& strValue);

    // Rewrites the file with a new ID3v2.3 tag (when blnWrite_v2) and ID3v1 record (when
    // blnWrite_v1) from the values held now; a tag not asked for is removed. The audio data
    // are copied unchanged, and frames no value here stands for (pictures, lyrics, user
    // texts) are carried over. A frame not set since the read, the genre frame among them,
    // is written back as it was read, each of several values apart. The file is written in
    // place and keeps its inode, so its hard links see the new tags. getFileInfos must have
    // read the file: a file changed since, a read-only file, or a tag that claims more bytes
    // than the file holds, is refused and left alone. So is a file a cut-off save left
    // part-written that nothing can finish (ErrorCode::Unfinishable), unless `unfinishable`
    // says to save over it; one that its next save can finish is finished first, and then
    // saved with the values held here.
    // Afterwards every value describes the new file, so a second write needs no new read.
    Result<void> updateFileInfos(bool blnWrite_v1, bool blnWrite_v2, const RewriteHooks& hooks = {},
        UnfinishableFile unfinishable = UnfinishableFile::Refuse);
    // What the last updateFileInfos could not set right of a damaged file it saved over all the
    // same, or finished a cut-off save over, for the user to be told; nothing after any other
    // save.
    const WrittenOverLeft& writtenOverLeft() const { return m_writtenOverLeft; }

    // The readable values by name, for a caller that picks them at run time (the MP3
    // export); booleans read "True" or "False". An unknown name gives "".
    static const QStringList& propertyNames();
    QString propertyText(const QString& name) const;
    // The same by the name's place in propertyNames (compared without regard to case; -1 for
    // an unknown name), so that a caller reading many files looks each name up once.
    static int propertyIndex(QStringView name);
    QString propertyText(int index) const;

    // The name of a genre number from the program's genre table; "" outside it.
    static QString genreName(int genreNumber);
    // The genre a genre text as ID3_Genre_v2 gives it stands for: its number where it is one
    // ("17"), else the number of the table's genre of that name, without regard to case
    // ("pop" is 13). Of several values separated by NULs (ID3v2.4 section 4.2.3) the first
    // counts. Nothing for a text that names no genre of the table.
    static std::optional<int> genreNumberOf(const QString& genreText);

private:
    void resetFileInfos();
    void readID3v1(FileRegions& file);
    qint64 readID3v2(FileRegions& file);
    qint64 readFollowingTags(FileRegions& file, qint64 end);
    void decodeFrameHeader(FileRegions& file, qint64 audioStart);
    QString v1Field(ID3v1Record::Field field) const;
    QString element(ID3Element which) const;
    QString combined(const QString& v2, const QString& v1) const;
    QString genreFrameText() const;
    // The texts to write: those set since the read, else those of `asRead`.
    QMap<QString, QString> frameValues(const detail::FrameTable& asRead) const;
    Result<void> checkWritable() const;

    QString m_FilePath;
    qint64 m_FileSize = 0;
    detail::MpegHeader m_header;
    qint64 m_Frames = 0;
    qint64 m_Seconds = 0;
    qint64 m_HeaderPosition = 0;
    ID3v1Record m_recID3v1;
    bool m_boolID3v1 = false;
    bool m_boolID3v2 = false;
    detail::FrameTable m_colFrames;
    // The frames set since the read.
    QSet<QString> m_setFrames;
    qint64 m_lngTagSize = 0;
    std::int16_t m_intTagVersion = 0;
    QString m_strGenreV2;
    std::int32_t m_lngGenreID = 0;
    // Whether a genre setter was called since the path was set. Until then the genre frame
    // is written back as it was read: the genre text holds only its first number or value,
    // and the genre number is not read from the file at all.
    bool m_genreSet = false;
    // Where the audio data begin and end in the file as read, and the file's state then.
    qint64 m_audioStart = 0;
    qint64 m_audioEnd = 0;
    FileSnapshot m_readSnapshot;
    FinishedContents::State m_cutOffSave = FinishedContents::State::Whole;
    WrittenOverLeft m_writtenOverLeft;
};

} // namespace kalvo
