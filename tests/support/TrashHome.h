#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::test {

// A trash of the test's own: while the object lives, XDG_DATA_HOME names a temporary folder,
// so that what a test trashes never lands in the trash of the user who runs it, whether or
// not the test runs under the harness. A test checks `isOwn()` before it trashes anything.
class TrashHome final {
public:
    TrashHome()
        : m_hadHome(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , m_previousHome(qgetenv("XDG_DATA_HOME"))
    {
        if (m_dir.isValid())
            qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
    }

    ~TrashHome()
    {
        if (m_hadHome)
            qputenv("XDG_DATA_HOME", m_previousHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    TrashHome(const TrashHome&) = delete;
    TrashHome& operator=(const TrashHome&) = delete;

    // True when the data folder, and with it the trash, lies inside this object's folder.
    bool isOwn() const
    {
        const QString home = qEnvironmentVariable("XDG_DATA_HOME");
        return m_dir.isValid() && !home.isEmpty() && home == m_dir.path()
            && QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) == home;
    }

private:
    QTemporaryDir m_dir;
    bool m_hadHome;
    QByteArray m_previousHome;
};

} // namespace kalvo::test
