#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "media/detail/ExifValue.h"

namespace kalvo {

// Reads the EXIF data of one JPEG image: the first APP1 segment, IFD0 and the IFDs chained
// behind it, then the Exif sub-IFD once. One instance serves one file; its users release
// the shared instance between files. The file is only read, by position, never loaded
// whole. No member lets an error reach its caller.
class clsMdlEXIF final {
public:
    // The `picFile` property: sets the path that the next lazy read takes; reads nothing.
    // A new path may be read once more.
    void setPicFile(const QString& path)
    {
        m_tried = m_tried && path == m_picFile;
        m_picFile = path;
    }

    // Always empty: no maker's private directory is read.
    ExifValue MakerNoteTag(std::int32_t makerTag);
    // The value of the first entry with that tag number, read lazily when only the path
    // was set; tag 0 gives the number of entries; tag 36867 gives the date taken as
    // "YYYY-MM-DD HH:MM:SS", or empty when it is no date.
    ExifValue Tag(std::int32_t exifTag);

    QString EXIF_ImageW();
    QString EXIF_ImageH();
    QString EXIF_ImageWH();
    QString EXIF_XResolution();
    QString EXIF_YResolution();
    QString EXIF_XYResolution();
    QString EXIF_Make();
    QString EXIF_Model();
    QString EXIF_ImageNumber();
    QString EXIF_ImageDescription();
    QString EXIF_Date();

    // True when an Exif block was found and walked. The first path that reaches the
    // instance stays: a later Load reads that file again and appends its entries anew.
    bool Load(const QString& picFile);

    // The text properties by name, compared without regard to case, as the export reaches
    // them; nullopt for a name that is no text property of the class.
    std::optional<QString> textProperty(QStringView name);
    static const QStringList& textPropertyNames();

private:
    QString wholeResolution(std::int32_t tag);

    QString m_picFile;
    std::optional<std::vector<EXIFTagEntry>> m_tags;
    std::uint32_t m_exifIFD = 0;
    bool m_loaded = false;
    bool m_tried = false;
};

// The date taken of a JPEG file, "YYYY-MM-DD HH:MM:SS", or "" when it has none, as a fresh
// instance's EXIF_Date gives it; reads only the entries and bytes the date needs.
QString readExifDate(const QString& path);
// The same, for a file whose first bytes and size were read already (a folder's batch
// read): `head` holds the bytes from the start, all of them when fewer than `fileSize`
// would be; only a read past them opens the file.
QString readExifDate(const QString& path, QByteArrayView head, std::uint64_t fileSize);
// The dates taken of many JPEG files, in the order of the paths, as readExifDate gives
// them. Most of a date's time goes into the system's opening and reading of the file, so a
// few files are read at once on idle threads of the global pool, beside the caller.
std::vector<QString> readExifDates(const QStringList& paths);

// The one shared instance, created on first use.
clsMdlEXIF& objEXIF();
// Releases the shared instance, so that the next use starts with a fresh one.
void releaseObjEXIF();

} // namespace kalvo
