#pragma once

#include <cstdint>

#include <QHash>
#include <QString>

namespace kalvo {

// What the list knows of a file when its thumbnail is asked for: a row whose path now names
// another file (after a swap, a copy or a replaced file) brings other facts along.
struct ThumbnailFacts final {
    std::int64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const ThumbnailFacts&) const = default;
};

// The thumbnails of one edge length, by the file's path and facts. A file that could not be
// read is remembered as failed, so it is not read again until its facts change. Pictures are
// whatever the window draws with; the cache only decides what is still valid.
template<typename Picture> class ThumbnailCache final {
public:
    enum class State {
        Missing,
        Loaded,
        Failed,
    };

    int edge() const { return m_edge; }
    // Forgets every picture when the edge differs from the one they were built at; true
    // when it did.
    bool setEdge(int edge)
    {
        if (edge == m_edge)
            return false;
        m_edge = edge;
        m_entries.clear();
        return true;
    }

    State state(const QString& key, const ThumbnailFacts& facts) const
    {
        const auto found = m_entries.constFind(key);
        if (found == m_entries.constEnd() || found->facts != facts)
            return State::Missing;
        return found->failed ? State::Failed : State::Loaded;
    }
    // The picture of a loaded file with these facts, else nullptr.
    const Picture* picture(const QString& key, const ThumbnailFacts& facts) const
    {
        const auto found = m_entries.constFind(key);
        if (found == m_entries.constEnd() || found->failed || found->facts != facts)
            return nullptr;
        return &found->picture;
    }

    void store(const QString& key, const ThumbnailFacts& facts, Picture picture)
    {
        m_entries.insert(key, Entry {facts, std::move(picture), false});
    }
    void storeFailure(const QString& key, const ThumbnailFacts& facts)
    {
        m_entries.insert(key, Entry {facts, Picture {}, true});
    }
    void forget(const QString& key) { m_entries.remove(key); }
    int count() const { return int(m_entries.size()); }

private:
    struct Entry {
        ThumbnailFacts facts;
        Picture picture;
        bool failed = false;
    };

    int m_edge = 0;
    QHash<QString, Entry> m_entries;
};

// True when the cache holds a picture under the key for a file with these facts; a failed
// or outdated entry is no picture.
template<typename Picture>
bool imageListKeyExists(const ThumbnailCache<Picture>& cache, const QString& key, const ThumbnailFacts& facts)
{
    return cache.picture(key, facts) != nullptr;
}

} // namespace kalvo
