#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include <QThread>

namespace kalvo {

// A pass over a long list waits on memory for most rows it reads, so the parts of the list
// are read side by side. Below this many rows for each thread, starting threads costs more
// than it saves.
constexpr std::size_t MinRowsPerThread = 4096;

// The number of parts a job over `count` rows is split into: one for each thread the
// machine runs at once, each of at least `minimum` rows.
inline std::size_t partsFor(std::size_t count, std::size_t minimum = MinRowsPerThread)
{
    return std::clamp<std::size_t>(
        count / minimum, 1, static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())));
}

// Runs `work(part, from, to)` for each part of `count` rows, the first part on this thread
// and each other one on a thread of its own; a part no thread could be started for runs
// here after the first.
template<typename Work> void runInParts(std::size_t count, std::size_t parts, const Work& work)
{
    const auto bound = [&](std::size_t part) { return count * part / parts; };
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    for (; started < parts; ++started) {
        try {
            helpers.emplace_back([&, part = started] { work(part, bound(part), bound(part + 1)); });
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0, bound(0), bound(1));
    for (std::size_t part = started; part < parts; ++part)
        work(part, bound(part), bound(part + 1));
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace kalvo
