#pragma once

#include <optional>
#include <utility>

#include <QString>

namespace kalvo {

// The classes of failure that callers tell apart. The numbers of the first two are the
// ones the rename run reports ("the target exists" and "path or file access error").
enum class ErrorCode {
    TargetExists = 58,
    PathAccess = 75,
    Other = 1,
    // A file that a cut-off save left part-written, which nothing can finish: its bytes
    // were cut or changed since. A save may go on over it only where the user says so.
    Unfinishable = 2,
};

// A failure of a core operation: what went wrong, on which path, and the system's words.
struct Error final {
    ErrorCode code = ErrorCode::Other;
    QString path;
    QString message;
};

// The outcome of an operation that can fail: a value, or an Error.
template<typename T> class [[nodiscard]] Result final {
public:
    // A value handed over is moved in once, not twice.
    Result(const T& value)
        : m_value(value)
    { }
    Result(T&& value)
        : m_value(std::move(value))
    { }
    Result(Error error)
        : m_error(std::move(error))
    { }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const Error& error() const { return m_error; }

private:
    std::optional<T> m_value;
    Error m_error;
};

template<> class [[nodiscard]] Result<void> final {
public:
    Result() = default;
    Result(Error error)
        : m_failed(true)
        , m_error(std::move(error))
    { }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    bool m_failed = false;
    Error m_error;
};

} // namespace kalvo
