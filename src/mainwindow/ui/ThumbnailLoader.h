#pragma once

#include <optional>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include "mainwindow/thumbnail_cache.h"

namespace kalvo {

// Reads a picture file into a square thumbnail of `edge` pixels on the background colour,
// decoding at the thumbnail's size where the format allows it and turned upright by its
// EXIF orientation. Nothing when the file is no picture Qt's image plugins read.
std::optional<QImage> makeThumbnail(const QString& path, int edge, const QColor& background);
// The "NoPic" square: the background with both diagonals drawn two pixels wide.
QImage makeNoPicture(int edge, const QColor& background, const QColor& lines);

// The thumbnails of the main list: reads the files asked for on a pool of threads and keeps
// their pictures by path and facts, so a refresh reads only what is new or changed. The
// window thread never waits for a file; it hears of new pictures at most every 50 ms.
class ThumbnailLoader final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThumbnailLoader)

public:
    struct Request {
        QString key;
        ThumbnailFacts facts;
    };

    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // The edge and colours of the squares; another edge forgets every picture and every
    // read still running.
    void setEdge(int edge, const QColor& background, const QColor& lines);
    int edge() const { return m_cache.edge(); }

    // Reads, in the given order, each file that has neither a picture nor a failure under
    // the same facts and is not being read already.
    void request(const QList<Request>& files);
    // The file's thumbnail, "NoPic" when it cannot be read, a null pixmap while it loads.
    QPixmap picture(const QString& key, const ThumbnailFacts& facts) const;
    // Forgets the picture under the key and drops a read of it still running: the path now
    // names another file, which may have the same facts.
    void forget(const QString& key);
    const ThumbnailCache<QPixmap>& cache() const { return m_cache; }
    bool isLoading() const { return !m_pending.isEmpty(); }

signals:
    // New pictures are in the cache; sent at most every 50 ms while files load.
    void picturesArrived();
    // The last file asked for has been read.
    void finished();

private:
    // The read a key waits for; a read whose ticket is no longer the key's is outdated.
    struct Pending {
        ThumbnailFacts facts;
        quint64 ticket = 0;
    };

    void arrived(const QString& key, quint64 ticket, const std::optional<QImage>& image);
    void announce();

    ThumbnailCache<QPixmap> m_cache;
    QPixmap m_noPicture;
    QColor m_background;
    QHash<QString, Pending> m_pending;
    QThreadPool m_pool;
    QTimer m_announce;
    quint64 m_lastTicket = 0;
    bool m_arrivedSinceAnnounce = false;
};

} // namespace kalvo
