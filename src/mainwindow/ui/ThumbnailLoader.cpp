#include "mainwindow/ui/ThumbnailLoader.h"

#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QThread>

#include "mainwindow/thumbnail_geometry.h"

namespace kalvo {

namespace {

constexpr int AnnounceIntervalMs = 50;

} // namespace

std::optional<QImage> makeThumbnail(const QString& path, int edge, const QColor& background)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QImage picture;
    if (stored.isValid()) {
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize target = thumbnailPlacement(upright, edge).size();
        // JPEG decodes straight at a fraction of its size; the reader scales before it turns.
        // Other formats gain nothing from the reader's own scaling, which turns a two-colour
        // picture into a dithered black-and-white one: the painter scales those.
        if (reader.format() == "jpeg" && target.isValid() && target.width() < upright.width())
            reader.setScaledSize(turned ? target.transposed() : target);
    }
    if (!reader.read(&picture) || picture.isNull())
        return std::nullopt;
    const QRect place = thumbnailPlacement(picture.size(), edge);
    if (place.isEmpty())
        return std::nullopt;
    QImage square(edge, edge, QImage::Format_RGB32);
    square.fill(background);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, picture);
    return square;
}

QImage makeNoPicture(int edge, const QColor& background, const QColor& lines)
{
    QImage square(std::max(1, edge), std::max(1, edge), QImage::Format_RGB32);
    square.fill(background);
    QPainter painter(&square);
    painter.setPen(QPen(lines, 2));
    painter.drawLine(0, 0, edge - 1, edge - 1);
    painter.drawLine(edge - 1, 0, 0, edge - 1);
    return square;
}

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent)
{
    // One core stays for the window thread, which must keep painting while pictures load.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    m_announce.setSingleShot(true);
    m_announce.setInterval(AnnounceIntervalMs);
    connect(&m_announce, &QTimer::timeout, this, &ThumbnailLoader::announce);
}

ThumbnailLoader::~ThumbnailLoader()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailLoader::setEdge(int edge, const QColor& background, const QColor& lines)
{
    const bool colours = background != m_background;
    if (!m_cache.setEdge(edge) && !colours && !m_noPicture.isNull())
        return;
    if (colours && edge == m_cache.edge()) {
        // The background is part of every square; other colours draw them afresh.
        m_cache.setEdge(0);
        m_cache.setEdge(edge);
    }
    m_background = background;
    m_pool.clear();
    m_pending.clear();
    m_noPicture = QPixmap::fromImage(makeNoPicture(edge, background, lines));
}

void ThumbnailLoader::request(const QList<Request>& files)
{
    const int edge = m_cache.edge();
    if (edge <= 0)
        return;
    const bool wasIdle = m_pending.isEmpty();
    for (const Request& file : files) {
        if (m_cache.state(file.key, file.facts) != ThumbnailCache<QPixmap>::State::Missing)
            continue;
        const auto pending = m_pending.constFind(file.key);
        if (pending != m_pending.constEnd() && pending->facts == file.facts)
            continue;
        const quint64 ticket = ++m_lastTicket;
        m_pending.insert(file.key, {file.facts, ticket});
        const QColor background = m_background;
        m_pool.start([this, ticket, key = file.key, edge, background] {
            std::optional<QImage> image = makeThumbnail(key, edge, background);
            QMetaObject::invokeMethod(
                this, [=, this] { arrived(key, ticket, image); }, Qt::QueuedConnection);
        });
    }
    if (wasIdle && m_pending.isEmpty())
        emit finished();
}

QPixmap ThumbnailLoader::picture(const QString& key, const ThumbnailFacts& facts) const
{
    switch (m_cache.state(key, facts)) {
    case ThumbnailCache<QPixmap>::State::Loaded:
        return *m_cache.picture(key, facts);
    case ThumbnailCache<QPixmap>::State::Failed:
        return m_noPicture;
    case ThumbnailCache<QPixmap>::State::Missing:
        break;
    }
    return {};
}

void ThumbnailLoader::forget(const QString& key)
{
    m_cache.forget(key);
    m_pending.remove(key);
}

// Only the read the key waits for counts: one for older facts, for another edge or for a
// forgotten file may finish after it and would put an outdated picture in its place.
void ThumbnailLoader::arrived(const QString& key, quint64 ticket, const std::optional<QImage>& image)
{
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.constEnd() || pending->ticket != ticket)
        return;
    if (image)
        m_cache.store(key, pending->facts, QPixmap::fromImage(*image));
    else
        m_cache.storeFailure(key, pending->facts);
    m_pending.erase(pending);
    m_arrivedSinceAnnounce = true;
    if (m_pending.isEmpty()) {
        m_announce.stop();
        announce();
        emit finished();
    } else if (!m_announce.isActive()) {
        m_announce.start();
    }
}

void ThumbnailLoader::announce()
{
    if (!m_arrivedSinceAnnounce)
        return;
    m_arrivedSinceAnnounce = false;
    emit picturesArrived();
}

} // namespace kalvo
