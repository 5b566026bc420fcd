#pragma once

#include <ctime>

#include <QByteArray>
#include <QtGlobal>

namespace kalvo::test {

// Makes the process run in another time zone for one scope, so that daylight-saving rules
// can be tested while the harness keeps every other test in UTC.
class ScopedTimeZone final {
public:
    explicit ScopedTimeZone(const char* zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_oldZone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_oldZone);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadZone;
    QByteArray m_oldZone;
};

} // namespace kalvo::test
