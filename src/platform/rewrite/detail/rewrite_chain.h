#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/Result.h"
#include "platform/rewrite/detail/byte_source.h"
#include "platform/rewrite/detail/rewrite_leftover.h"

namespace kalvo::detail {

// The file as setting right `leftover` (any kind but None), which was read from `below`, leaves
// it; `below` must outlive it.
std::unique_ptr<ByteSource> settledView(const ByteSource& below, const Leftover& leftover);

// Every record a file holds, the newest first, each read from what setting right those before
// it leaves, as the saves that set them right one after another find them: a save over a
// damaged file that was cut off leaves its own record over the damaged one, and may leave the
// older records of that file for the next rounds.
class RecordChain final {
public:
    // The records of `file`, whose newest is `newest`; an error where a read fails.
    static Result<RecordChain> read(
        const ByteSource& file, const Leftover& newest, const QString& path, TrailerSearch search);

    // Whether a record that nothing can finish lies among them, which a save writes over only
    // where the user says so.
    bool damaged() const { return m_damaged; }
    // The file as setting right every record leaves it.
    const ByteSource& settled() const { return *m_views.back(); }

private:
    RecordChain() = default;

    bool m_damaged = false;
    std::vector<std::unique_ptr<ByteSource>> m_views;
};

} // namespace kalvo::detail
