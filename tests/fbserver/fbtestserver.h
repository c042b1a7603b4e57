#pragma once
// Where the private Firebird test server runs (scripts/fbserver-start, run
// by the ctest fixture "fbserver"). The variables BLW_TEST_FBSERVER,
// BLW_TEST_FBUSER and BLW_TEST_FBPASSWORD win; otherwise the server.env file
// that the start script wrote is read. Tests call BLW_REQUIRE_FBSERVER()
// first: without a server they are skipped (run them through ctest).

#include <QFile>
#include <QString>
#include <QTextStream>
#include <gtest/gtest.h>
#include <optional>

namespace fbtest {

struct TestServer {
    QString server; // "127.0.0.1/3055"
    QString user;
    QString password;
    // A connection string for a file on that server.
    QString connectionString(const QString& path) const { return server + u':' + path; }
};

inline std::optional<TestServer> testServer()
{
    TestServer s;
    s.server = qEnvironmentVariable("BLW_TEST_FBSERVER");
    s.user = qEnvironmentVariable("BLW_TEST_FBUSER", QStringLiteral("SYSDBA"));
    s.password = qEnvironmentVariable("BLW_TEST_FBPASSWORD");
    if (s.server.isEmpty()) {
        QString envFile = qEnvironmentVariable("BLW_TEST_FBSERVER_ENV");
#ifdef BLW_TEST_FBSERVER_ENV_DEFAULT
        if (envFile.isEmpty())
            envFile = QStringLiteral(BLW_TEST_FBSERVER_ENV_DEFAULT);
#endif
        QFile f(envFile);
        if (envFile.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
            return std::nullopt;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const int eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq), value = line.mid(eq + 1);
            if (key == QLatin1String("BLW_TEST_FBSERVER"))
                s.server = value;
            else if (key == QLatin1String("BLW_TEST_FBUSER"))
                s.user = value;
            else if (key == QLatin1String("BLW_TEST_FBPASSWORD"))
                s.password = value;
        }
    }
    if (s.server.isEmpty())
        return std::nullopt;
    return s;
}

} // namespace fbtest

#define BLW_REQUIRE_FBSERVER(var)                                                                                      \
    const std::optional<fbtest::TestServer> var##_opt = fbtest::testServer();                                          \
    if (!var##_opt)                                                                                                    \
        GTEST_SKIP() << "no Firebird test server (run through ctest: fixture fbserver)";                               \
    const fbtest::TestServer& var = *var##_opt
