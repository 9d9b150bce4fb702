// Sites on HTTPS, the plain parts: host settings with a scheme, Secure cookies and their files,
// the words a refused certificate is explained with, addresses as a log line shows them, and the
// proxy each address goes through (the environment's variables as curl reads them, --proxy).
#include "base/Logging.h"
#include "base/Settings.h"
#include "CommandLine.h"
#include "net/CookieStore.h"
#include "net/Network.h"
#include "net/ProxyChoice.h"
#include "net/SitePolicy.h"
#include "ProxyVariables.h"
#include "TestSession.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QSslError>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, bool secure, int daysToLive = 30)
{
    QNetworkCookie c(name, value);
    c.setPath(u"/"_s);
    c.setSecure(secure);
    if (daysToLive != 0)
        c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(daysToLive));
    return c;
}

// A proxy as the tables below write it: "direct", or "http|socks5 HOST:PORT [user/password]".
QString describe(const QNetworkProxy &proxy)
{
    if (proxy.type() == QNetworkProxy::NoProxy)
        return u"direct"_s;
    QString out = (proxy.type() == QNetworkProxy::Socks5Proxy ? u"socks5 "_s : u"http "_s) + ProxyChoice::nameOf(proxy);
    if (!proxy.user().isEmpty() || !proxy.password().isEmpty())
        out += u' ' + proxy.user() + u'/' + proxy.password();
    return out;
}

QStringList names(const QList<QNetworkCookie> &cookies)
{
    QStringList out;
    for (const QNetworkCookie &c : cookies)
        out << QString::fromLatin1(c.name());
    out.sort();
    return out;
}

} // namespace

class TestNetSchemes : public QObject
{
    Q_OBJECT

private slots:
    void init() { testSession().settings().restoreDefaults(); }
    void cleanupTestCase() { testSession().settings().restoreDefaults(); }

    void hostSettings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::newRow("bare host") << u"bbs.example.org"_s << true << u"http"_s << u"bbs.example.org"_s;
        QTest::newRow("bare host and port") << u"127.0.0.1:8080"_s << true << u"http"_s << u"127.0.0.1:8080"_s;
        QTest::newRow("http") << u"http://127.0.0.1:8080"_s << true << u"http"_s << u"127.0.0.1:8080"_s;
        QTest::newRow("https") << u"https://bbs.example.org"_s << true << u"https"_s << u"bbs.example.org"_s;
        QTest::newRow("upper-case scheme") << u"HTTPS://bbs.example.org:8443/"_s << true << u"https"_s
                                           << u"bbs.example.org:8443"_s;
        QTest::newRow("another scheme") << u"ftp://bbs.example.org"_s << false << QString() << QString();
        QTest::newRow("no host") << u"https://"_s << false << QString() << QString();
        QTest::newRow("a path") << u"https://bbs.example.org/forum"_s << false << QString() << QString();
        QTest::newRow("a query") << u"bbs.example.org?x=1"_s << false << QString() << QString();
    }
    void hostSettings()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        QString gotScheme, gotHost, why;
        QCOMPARE(Settings::parseHostSetting(setting, &gotScheme, &gotHost, &why), accepted);
        if (!accepted) {
            QVERIFY(why.contains(setting));
            QString error;
            QVERIFY(!applyCommandLine({u"quorvel"_s, u"--vip-host"_s, setting}, &error));
            QVERIFY2(error.startsWith(u"--vip-host"_s), qPrintable(error));
            return;
        }
        QCOMPARE(gotScheme, scheme);
        QCOMPARE(gotHost, host);
        QVERIFY(applyCommandLine({u"quorvel"_s, u"--vip-host"_s, setting}));
        QCOMPARE(testSession().settings().scheme(HostRole::Vip), scheme);
        QCOMPARE(testSession().settings().host(HostRole::Vip), host);
        QCOMPARE(testSession().settings().url(HostRole::Vip, u"/vip.php?x=1"_s), scheme + u"://"_s + host + u"/vip.php?x=1"_s);
        // The other roles stay as they were.
        QCOMPARE(testSession().settings().origin(HostRole::Forum), u"http://bbs.quorvel.com"_s);
    }

    void commandLineOfEveryRole()
    {
        Settings &settings = testSession().settings();
        QVERIFY(applyCommandLine({u"quorvel"_s, u"--forum-host=https://a:1"_s, u"--home-host"_s, u"https://b:2"_s,
                                         u"--vip-host"_s, u"c:3"_s, u"--soft-host"_s, u"https://d"_s, u"--main-host"_s,
                                         u"http://e"_s, u"--probe-url"_s, u"https://p:9/x"_s, u"--ca-certificates"_s,
                                         u"/tmp/ca.pem"_s}));
        QCOMPARE(settings.origin(HostRole::Forum), u"https://a:1"_s);
        QCOMPARE(settings.origin(HostRole::Home), u"https://b:2"_s);
        QCOMPARE(settings.origin(HostRole::Vip), u"http://c:3"_s);
        QCOMPARE(settings.origin(HostRole::Soft), u"https://d"_s);
        QCOMPARE(settings.origin(HostRole::Main), u"http://e"_s);
        QCOMPARE(settings.probeUrl(), u"https://p:9/x"_s);
        QCOMPARE(settings.caCertificatesFile(), u"/tmp/ca.pem"_s);
        QString error;
        QVERIFY(!applyCommandLine({u"quorvel"_s, u"--probe-url"_s, u"file:///etc/passwd"_s}, &error));
        QVERIFY(error.contains(u"http or https"_s));
        QVERIFY(!applyCommandLine({u"quorvel"_s, u"--ca-certificates"_s}, &error));
        QVERIFY2(error.contains(u"'--ca-certificates'"_s), qPrintable(error));
        QVERIFY(!applyCommandLine({u"quorvel"_s, u"--forum-hots"_s, u"a:1"_s}, &error));
        QVERIFY2(error.contains(u"'forum-hots'"_s), qPrintable(error));

        QVERIFY(applyCommandLine({u"quorvel"_s, u"--proxy"_s, u" socks5://p:1080 "_s}, &error));
        QCOMPARE(settings.proxyUrl(), u"socks5://p:1080"_s);
        QVERIFY(!settings.directConnection());
        QVERIFY(!applyCommandLine({u"quorvel"_s, u"--no-proxy"_s}, &error)); // the --proxy above stays
        QCOMPARE(error, u"--proxy and --no-proxy cannot be given together"_s);
        settings.restoreDefaults();
        QVERIFY(applyCommandLine({u"quorvel"_s, u"--no-proxy"_s}, &error));
        QVERIFY(settings.directConnection());
        QVERIFY(settings.proxyUrl().isEmpty());
        QVERIFY(!applyCommandLine({u"quorvel"_s, u"--proxy="_s}, &error));
        QVERIFY(error.startsWith(u"--proxy needs an address"_s));

        // --help lists every option the program takes, with what it is given.
        QCommandLineParser parser;
        Settings::addOptions(parser);
        const QString help = parser.helpText();
        for (const QString &line : {u"--forum-host <[http[s]://]host[:port]>"_s, u"--home-host <[http[s]://]host[:port]>"_s,
                                    u"--vip-host <[http[s]://]host[:port]>"_s, u"--soft-host <[http[s]://]host[:port]>"_s,
                                    u"--main-host <[http[s]://]host[:port]>"_s, u"--probe-url <url>"_s,
                                    u"--ca-certificates <file>"_s, u"--data-dir <dir>"_s, u"--proxy <url>"_s,
                                    u"--no-proxy"_s, u"--verbose"_s, u"--help"_s, u"--version"_s, u"Quorvel member client."_s})
            QVERIFY2(help.contains(line), qPrintable(line));
    }

    // --proxy, as the start routine checks it: scheme, host and port are required (curl would
    // guess them; a member who names a proxy means one), the reason never shows the password.
    void proxyOption_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("proxy"); // describe(), or empty when refused
        QTest::addColumn<QString>("reason");
        QTest::newRow("http") << u"http://127.0.0.1:3128"_s << u"http 127.0.0.1:3128"_s << QString();
        QTest::newRow("trailing slash") << u"http://proxy.example:8080/"_s << u"http proxy.example:8080"_s << QString();
        QTest::newRow("upper-case scheme") << u"HTTP://proxy.example:8080"_s << u"http proxy.example:8080"_s << QString();
        QTest::newRow("socks5") << u"socks5://127.0.0.1:1080"_s << u"socks5 127.0.0.1:1080"_s << QString();
        QTest::newRow("socks5h") << u"socks5h://gate.example:9050"_s << u"socks5 gate.example:9050"_s << QString();
        QTest::newRow("user and password") << u"http://member7:Pr0xyPw9d@127.0.0.1:3128"_s
                                           << u"http 127.0.0.1:3128 member7/Pr0xyPw9d"_s << QString();
        QTest::newRow("encoded password") << u"http://me:p%40ss%3Aw@127.0.0.1:3128"_s << u"http 127.0.0.1:3128 me/p@ss:w"_s
                                          << QString();
        QTest::newRow("user alone") << u"socks5://me@127.0.0.1:1080"_s << u"socks5 127.0.0.1:1080 me/"_s << QString();
        QTest::newRow("IPv6") << u"http://[::1]:3128"_s << u"http [::1]:3128"_s << QString();
        QTest::newRow("no port") << u"http://me:Pr0xyPw9d@proxy.example"_s << QString()
                                 << u"--proxy \"http://…@proxy.example\": no port"_s;
        QTest::newRow("no scheme") << u"me:Pr0xyPw9d@proxy.example:3128"_s << QString()
                                   << u"--proxy \"…@proxy.example:3128\": no scheme"_s;
        QTest::newRow("https proxy") << u"https://proxy.example:443"_s << QString()
                                     << u"the scheme must be http or socks5"_s;
        QTest::newRow("socks4") << u"socks4://proxy.example:1080"_s << QString() << u"the scheme must be http or socks5"_s;
        QTest::newRow("a path") << u"http://proxy.example:3128/proxy.pac"_s << QString() << u"only scheme, host and port"_s;
        QTest::newRow("a query") << u"http://proxy.example:3128/?x=1"_s << QString() << u"only scheme, host and port"_s;
        QTest::newRow("port out of range") << u"http://proxy.example:70000"_s << QString() << u"not an address"_s;
        QTest::newRow("no host") << u"http://:3128"_s << QString() << u"no host"_s;
    }
    void proxyOption()
    {
        QFETCH(QString, value);
        QFETCH(QString, proxy);
        QFETCH(QString, reason);
        QString why;
        const std::optional<QNetworkProxy> read = ProxyChoice::fromOption(value, &why);
        QCOMPARE(read ? describe(*read) : QString(), proxy);
        if (!reason.isEmpty())
            QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY2(!why.contains(u"Pr0xyPw9d"_s) && !why.contains(u"me:"_s), qPrintable(why));
        // The check of the start routine says the same.
        testSession().settings().setProxyUrl(value);
        QString startError;
        QCOMPARE(testSession().network().checkProxySetting(&startError), !proxy.isEmpty());
        QCOMPARE(startError, why);
    }

    // The environment's proxy for an address, as curl chooses it (its documentation of
    // CURLOPT_PROXY and CURLOPT_NOPROXY; Qt's own reading through libproxy differs in the rows
    // marked "curl:").
    void proxyFromEnvironment_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("httpProxy");
        QTest::addColumn<QString>("httpsProxy");
        QTest::addColumn<QString>("allProxy");
        QTest::addColumn<QString>("noProxy");
        QTest::addColumn<QString>("proxy");
        const QString forum = u"http://bbs.example.org/forum.php"_s;
        const QString p = u"http://127.0.0.1:3128"_s;
        const QString viaP = u"http 127.0.0.1:3128"_s;
        QTest::newRow("nothing set") << forum << QString() << QString() << QString() << QString() << u"direct"_s;
        QTest::newRow("http_proxy") << forum << p << QString() << QString() << QString() << viaP;
        QTest::newRow("loopback through it, no_proxy empty") << u"http://127.0.0.1:8080/x"_s << p << QString() << QString()
                                                             << QString() << viaP;
        QTest::newRow("localhost through it, no_proxy empty") << u"http://localhost:8080/x"_s << p << QString() << QString()
                                                              << QString() << viaP;
        QTest::newRow("IPv6 loopback through it") << u"http://[::1]:8080/x"_s << p << QString() << QString() << QString()
                                                  << viaP;
        QTest::newRow("https takes https_proxy") << u"https://bbs.example.org/"_s << p << u"socks5h://127.0.0.1:1080"_s
                                                 << QString() << QString() << u"socks5 127.0.0.1:1080"_s;
        QTest::newRow("https without https_proxy: direct") << u"https://bbs.example.org/"_s << p << QString() << QString()
                                                           << QString() << u"direct"_s;
        QTest::newRow("all_proxy for either") << u"https://bbs.example.org/"_s << QString() << QString()
                                              << u"socks5://127.0.0.1:1080"_s << QString() << u"socks5 127.0.0.1:1080"_s;
        QTest::newRow("own variable before all_proxy") << forum << p << QString() << u"socks5://127.0.0.1:1080"_s
                                                       << QString() << viaP;
        QTest::newRow("curl: no scheme is http, no port 1080") << forum << u"proxy.example"_s << QString() << QString()
                                                               << QString() << u"http proxy.example:1080"_s;
        QTest::newRow("user and password") << forum << u"http://me:s%21cret@127.0.0.1:3128/"_s << QString() << QString()
                                           << QString() << u"http 127.0.0.1:3128 me/s!cret"_s;
        QTest::newRow("a proxy Qt cannot speak: direct") << forum << u"https://proxy.example:443"_s << QString()
                                                         << QString() << QString() << u"direct"_s;
        QTest::newRow("curl: no_proxy name matches its subdomains") << forum << p << QString() << QString()
                                                                    << u"example.org"_s << u"direct"_s;
        QTest::newRow("no_proxy name matches itself") << u"http://example.org/"_s << p << QString() << QString()
                                                      << u"example.org"_s << u"direct"_s;
        QTest::newRow("curl: leading dot matches the domain itself") << u"http://example.org/"_s << p << QString()
                                                                     << QString() << u".example.org"_s << u"direct"_s;
        QTest::newRow("leading dot, subdomain") << forum << p << QString() << QString() << u".example.org"_s << u"direct"_s;
        QTest::newRow("not a suffix of another name") << u"http://badexample.org/"_s << p << QString() << QString()
                                                      << u"example.org"_s << viaP;
        QTest::newRow("case and trailing dot") << u"http://BBS.Example.ORG./"_s << p << QString() << QString()
                                               << u"example.org."_s << u"direct"_s;
        QTest::newRow("list with spaces") << forum << p << QString() << QString() << u"localhost, example.org"_s
                                          << u"direct"_s;
        QTest::newRow("curl: * alone is every host") << forum << p << QString() << QString() << u"*"_s << u"direct"_s;
        QTest::newRow("IP address") << u"http://127.0.0.1:8080/"_s << p << QString() << QString() << u"127.0.0.1"_s
                                    << u"direct"_s;
        QTest::newRow("localhost is not 127.0.0.1") << u"http://127.0.0.1:8080/"_s << p << QString() << QString()
                                                    << u"localhost"_s << viaP;
        QTest::newRow("CIDR range") << u"http://127.0.0.2:8080/"_s << p << QString() << QString() << u"127.0.0.0/8"_s
                                    << u"direct"_s;
        QTest::newRow("outside the range") << u"http://10.1.2.3/"_s << p << QString() << QString() << u"127.0.0.0/8"_s
                                           << viaP;
        QTest::newRow("IPv6 address") << u"http://[::1]:8080/"_s << p << QString() << QString() << u"::1"_s << u"direct"_s;
        QTest::newRow("IPv6 range") << u"http://[fd00::5]/"_s << p << QString() << QString() << u"fd00::/8"_s << u"direct"_s;
        QTest::newRow("a name is no address") << u"http://127.0.0.1/"_s << p << QString() << QString() << u"0.0.1"_s << viaP;
    }
    void proxyFromEnvironment()
    {
        QFETCH(QString, url);
        QFETCH(QString, httpProxy);
        QFETCH(QString, httpsProxy);
        QFETCH(QString, allProxy);
        QFETCH(QString, noProxy);
        QFETCH(QString, proxy);
        const ProxyChoice::Environment environment{httpProxy, httpsProxy, allProxy, noProxy};
        QCOMPARE(describe(ProxyChoice::forAddress(QUrl(url), environment)), proxy);
    }

    // The variables curl reads, and only those: HTTP_PROXY in capitals is left alone.
    void proxyVariablesOfTheProcess()
    {
        const ProxyVariables unset;
        QVERIFY(!ProxyChoice::Environment::anySetInProcess());
        qputenv("HTTP_PROXY", "http://upper:1");
        // Set, so the desktop's settings do not decide; but not read.
        QVERIFY(ProxyChoice::Environment::anySetInProcess());
        QCOMPARE(describe(ProxyChoice::forAddress(QUrl(u"http://bbs.example.org/"_s), ProxyChoice::Environment::ofProcess())),
                 u"direct"_s);
        qputenv("HTTPS_PROXY", "http://upper:2");
        qputenv("ALL_PROXY", "http://upper:3");
        qputenv("NO_PROXY", "upper.example");
        ProxyChoice::Environment read = ProxyChoice::Environment::ofProcess();
        QCOMPARE(read.httpProxy, QString());
        QCOMPARE(read.httpsProxy, u"http://upper:2"_s);
        QCOMPARE(read.allProxy, u"http://upper:3"_s);
        QCOMPARE(read.noProxy, u"upper.example"_s);
        qputenv("https_proxy", "http://lower:2");
        qputenv("no_proxy", "lower.example");
        qputenv("http_proxy", "http://lower:1");
        read = ProxyChoice::Environment::ofProcess();
        QCOMPARE(read.httpProxy, u"http://lower:1"_s);
        QCOMPARE(read.httpsProxy, u"http://lower:2"_s);
        QCOMPARE(read.noProxy, u"lower.example"_s);
    }

    void caFileMustHoldACertificate()
    {
        QTemporaryDir dir;
        QFile junk(dir.filePath(u"junk.pem"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
        junk.close();
        QString error;
        QVERIFY(!testSession().network().useCaCertificatesFile(junk.fileName(), &error));
        QVERIFY(error.contains(junk.fileName()));
        QVERIFY(!testSession().network().useCaCertificatesFile(dir.filePath(u"missing.pem"_s), &error));
        testSession().network().resetCaCertificates();
    }

    void cookieSitesFollowTheScheme()
    {
        Settings &settings = testSession().settings();
        settings.setHost(HostRole::Forum, u"https://127.0.0.1:1001"_s);
        settings.setHost(HostRole::Home, u"https://bbs.example.org"_s);
        QVERIFY(testSession().network().cookieStore().isSiteAddress(QUrl(u"https://127.0.0.1:1001/forum.php"_s)));
        // Not the same port over plain HTTP: the role is reached by https.
        QVERIFY(!testSession().network().cookieStore().isSiteAddress(QUrl(u"http://127.0.0.1:1001/forum.php"_s)));
        QVERIFY(testSession().network().cookieStore().isSiteAddress(QUrl(u"https://bbs.example.org/home.php"_s)));
        QVERIFY(testSession().network().cookieStore().isSiteAddress(QUrl(u"https://bbs.example.org:443/home.php"_s)));
        // The https site's plain-HTTP twin on port 80 is another address.
        QVERIFY(!testSession().network().cookieStore().isSiteAddress(QUrl(u"http://bbs.example.org/home.php"_s)));
        // A role reached by http on port 80 has its https twin on 443 (a site that moved to HTTPS).
        settings.setHost(HostRole::Vip, u"vip.example.org"_s);
        QVERIFY(testSession().network().cookieStore().isSiteAddress(QUrl(u"https://vip.example.org/vip.php"_s)));
        QVERIFY(!testSession().network().cookieStore().isSiteAddress(QUrl(u"https://vip.example.org:8443/vip.php"_s)));
        settings.setHost(HostRole::Vip, u"vip.example.org:8080"_s);
        QVERIFY(!testSession().network().cookieStore().isSiteAddress(QUrl(u"https://vip.example.org/vip.php"_s)));
    }

    // The scheme part of the redirect rule: http -> https on a role host keeps a form, nothing
    // goes back to http, and no move leaves the site's roles.
    void redirectsBetweenSchemes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QByteArray>("method"); // of the next request (when followed)
        QTest::addColumn<bool>("keepBody");
        const QString login = u"/member.php?mod=logging&action=login&inajax=1"_s;
        const QString plain = u"http://bbs.example.org"_s + login;
        const QString secure = u"https://bbs.example.org"_s + login;
        QTest::newRow("307 to https") << plain << secure << 307 << true << QByteArray("POST") << true;
        QTest::newRow("308 to https") << plain << secure << 308 << true << QByteArray("POST") << true;
        QTest::newRow("301, only the scheme moved") << plain << secure << 301 << true << QByteArray("POST") << true;
        QTest::newRow("302, only the scheme moved") << plain << secure << 302 << true << QByteArray("POST") << true;
        QTest::newRow("303 to https: see another page") << plain << secure << 303 << true << QByteArray("GET") << false;
        QTest::newRow("301 to another https page") << plain << u"https://bbs.example.org/forum.php"_s << 301 << true
                                                   << QByteArray("GET") << false;
        QTest::newRow("307 to the https role on its own port")
            << u"http://127.0.0.1:1001/x.php"_s << u"https://127.0.0.1:1002/x.php"_s << 307 << true << QByteArray("POST") << true;
        QTest::newRow("https to another port of the https role") << plain << u"https://bbs.example.org:8443"_s + login << 307
                                                                 << false << QByteArray() << false;
        QTest::newRow("https on a stranger") << plain << u"https://evil.example.org"_s + login << 307 << false
                                             << QByteArray() << false;
        QTest::newRow("back to http") << u"https://127.0.0.1:1002/x.php"_s << u"http://127.0.0.1:1001/x.php"_s << 302
                                      << false << QByteArray() << false;
        QTest::newRow("https to http, same host") << secure << plain << 307 << false << QByteArray() << false;
    }
    void redirectsBetweenSchemes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, status);
        QFETCH(bool, follow);
        QFETCH(QByteArray, method);
        QFETCH(bool, keepBody);
        Settings &settings = testSession().settings();
        settings.setHost(HostRole::Forum, u"bbs.example.org"_s);
        settings.setHost(HostRole::Home, u"127.0.0.1:1001"_s);
        settings.setHost(HostRole::Vip, u"https://127.0.0.1:1002"_s);
        const SitePolicy::Hop hop = SitePolicy::redirectHop(testSession().settings(), QUrl(from), QUrl(from), QUrl(to), status, "POST", true);
        QCOMPARE(hop.follow, follow);
        if (!follow) {
            QVERIFY(!hop.reason.isEmpty());
            return;
        }
        QCOMPARE(hop.method, method);
        QCOMPARE(hop.keepBody, keepBody);
    }

    void secureCookiesOnlyOverHttps()
    {
        testSession().settings().setHost(HostRole::Forum, u"127.0.0.1:1001"_s);
        testSession().settings().setHost(HostRole::Home, u"https://127.0.0.1:1002"_s);
        CookieStore store(testSession().settings());
        const QUrl plain(u"http://127.0.0.1:1001/member.php"_s);
        const QUrl secure(u"https://127.0.0.1:1002/home.php"_s);
        // A Secure cookie from a plain answer is not taken; the plain one beside it is.
        QVERIFY(store.setCookiesFromUrl({cookie("planted", "p", true), cookie("qv_salt", "s", false)}, plain));
        QVERIFY(!store.setCookiesFromUrl({cookie("planted2", "p", true)}, plain));
        QCOMPARE(names(store.allCookies()), QStringList({u"qv_salt"_s}));
        // From HTTPS it is, and it goes back over HTTPS only.
        QVERIFY(store.setCookiesFromUrl({cookie("qv_auth", "a", true)}, secure));
        QCOMPARE(names(store.cookiesForUrl(secure)), QStringList({u"qv_auth"_s, u"qv_salt"_s}));
        QCOMPARE(names(store.cookiesForUrl(QUrl(u"http://127.0.0.1:1001/forum.php"_s))), QStringList({u"qv_salt"_s}));
    }

    void cookieFilesKeepTheAttributes()
    {
        testSession().settings().setHost(HostRole::Forum, u"https://127.0.0.1:1001"_s);
        const QUrl site(u"https://127.0.0.1:1001/member.php"_s);
        QTemporaryDir dir;
        QNetworkCookie auth = cookie("qv_auth", "a1", true);
        auth.setHttpOnly(true);
        auth.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
        const QDateTime expiry = auth.expirationDate();
        {
            CookieStore store(testSession().settings());
            store.setFolder(dir.path());
            QVERIFY(store.setCookiesFromUrl({auth, cookie("qv_salt", "s1", false)}, site));
        }
        CookieStore again(testSession().settings());
        again.setFolder(dir.path());
        const QList<QNetworkCookie> read = again.allCookies();
        QCOMPARE(names(read), QStringList({u"qv_auth"_s, u"qv_salt"_s}));
        for (const QNetworkCookie &c : read) {
            if (c.name() != "qv_auth") {
                QVERIFY(!c.isSecure());
                continue;
            }
            QVERIFY(c.isSecure());
            QVERIFY(c.isHttpOnly());
            QCOMPARE(c.sameSitePolicy(), QNetworkCookie::SameSite::Strict);
            QCOMPARE(c.domain(), u"127.0.0.1"_s);
            QCOMPARE(c.expirationDate().toSecsSinceEpoch(), expiry.toSecsSinceEpoch());
        }
        // And the attribute still rules after the restart: a plain role gets the plain cookie only.
        testSession().settings().setHost(HostRole::Home, u"127.0.0.1:1002"_s);
        QCOMPARE(names(again.cookiesForUrl(QUrl(u"http://127.0.0.1:1002/home.php"_s))), QStringList({u"qv_salt"_s}));
        QCOMPARE(again.cookiesForUrl(site).size(), 2);
    }

    void certificateProblems_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("words");
        QTest::newRow("expired") << int(QSslError::CertificateExpired) << u"expired"_s;
        QTest::newRow("wrong name") << int(QSslError::HostNameMismatch) << u"issued for another name"_s;
        QTest::newRow("no local issuer") << int(QSslError::UnableToGetLocalIssuerCertificate) << u"unknown issuer"_s;
        QTest::newRow("self-signed") << int(QSslError::SelfSignedCertificate) << u"unknown issuer"_s;
        QTest::newRow("first not verified") << int(QSslError::UnableToVerifyFirstCertificate) << u"unknown issuer"_s;
    }
    void certificateProblems()
    {
        QFETCH(int, error);
        QFETCH(QString, words);
        QCOMPARE(Network::certificateProblem({QSslError(QSslError::SslError(error))}), words);
    }
    void certificateProblemsTogether()
    {
        // One reason per kind, in the order seen.
        QCOMPARE(Network::certificateProblem({QSslError(QSslError::CertificateExpired),
                                              QSslError(QSslError::SelfSignedCertificateInChain),
                                              QSslError(QSslError::UnableToGetLocalIssuerCertificate)}),
                 u"expired; unknown issuer"_s);
    }

    void addressesInTheLog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain path") << u"http://h/forum.php"_s << u"/forum.php"_s;
        QTest::newRow("no path") << u"http://h"_s << u"/"_s;
        QTest::newRow("harmless keys") << u"http://h/home.php?mod=space&uid=42&do=profile"_s
                                       << u"/home.php?mod=space&uid=42&do=profile"_s;
        QTest::newRow("form token") << u"http://h/member.php?mod=logging&action=logout&formhash=5c2e9a17"_s
                                    << u"/member.php?mod=logging&action=logout&formhash=…"_s;
        QTest::newRow("login form hash and names") << u"http://h/member.php?loginhash=Qm7tW&username=dave&inajax=1"_s
                                                   << u"/member.php?loginhash=…&username=…&inajax=1"_s;
        QTest::newRow("unknown key, bare value") << u"http://h/x.php?seccode=AB12&secret"_s << u"/x.php?seccode=…&…"_s;
        QTest::newRow("upper-case token key") << u"http://h/x.php?FORMHASH=abcdef"_s << u"/x.php?FORMHASH=…"_s;
        QTest::newRow("avatar path") << u"http://h/uc_server/data/avatar/000/00/00/42_avatar_middle.jpg"_s
                                     << u"/uc_server/data/avatar/000/00/00/42_avatar_middle.jpg"_s;
        QTest::newRow("version file") << u"http://h/version/main.txt"_s << u"/version/main.txt"_s;
        // A hostile site's redirect with the member's secrets in its path: each random-looking,
        // encoded or long segment goes, several in a row as one.
        QTest::newRow("cookie value and password") << u"http://h/x/a8Kq2ZfP/dave000"_s << u"/x/…"_s;
        QTest::newRow("secret between plain segments") << u"http://h/x/5c2e9a17/member.php"_s << u"/x/…/member.php"_s;
        QTest::newRow("encoded password") << u"http://h/x/xm%26%3D%2B%25%C3%DC%C2%EB/y"_s << u"/x/…/y"_s;
        QTest::newRow("encoded answer") << u"http://h/%C9%CF%BA%A3"_s << u"/…"_s;
        QTest::newRow("hex word") << u"http://h/deadbeef/x"_s << u"/…/x"_s;
        QTest::newRow("long number") << u"http://h/x/1714560000"_s << u"/x/…"_s;
        QTest::newRow("mixed case") << u"http://h/x/aBcDeF"_s << u"/x/…"_s;
        QTest::newRow("captcha code in capitals") << u"http://h/x/KQWM"_s << u"/x/…"_s;
        QTest::newRow("long word") << u"http://h/x/abcdefghijklmnopq"_s << u"/x/…"_s;
        QTest::newRow("secret as a file name") << u"http://h/x/dave000.php"_s << u"/x/…"_s;
        QTest::newRow("secret as a key name") << u"http://h/x.php?dave000=1&a8Kq2ZfP"_s << u"/x.php?…=…&…"_s;
        QTest::newRow("secret as a harmless key's value") << u"http://h/x.php?mod=a8Kq2ZfP&uid=12345&do=profile"_s
                                                          << u"/x.php?mod=…&uid=12345&do=profile"_s;
    }

    // A whole address as a warning shows it: the site's own hosts as they are, a stranger's
    // random-looking host labels masked, never a user name, password or fragment.
    void safeAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("role host") << u"http://127.0.0.1:1001/forum.php?mod=logging"_s
                                   << u"http://127.0.0.1:1001/forum.php?mod=logging"_s;
        QTest::newRow("member's role host with digits") << u"http://bbs2.q7.example:81/x/a8Kq2ZfP"_s
                                                        << u"http://bbs2.q7.example:81/x/…"_s;
        QTest::newRow("stranger") << u"http://evil.example/steal"_s << u"http://evil.example/steal"_s;
        QTest::newRow("stranger on an address") << u"http://127.0.0.2:8080/steal"_s << u"http://127.0.0.2:8080/steal"_s;
        QTest::newRow("secret in a stranger's host") << u"http://a8kq2zfp.dave000.evil.example/"_s
                                                     << u"http://….evil.example/"_s;
        QTest::newRow("user and password") << u"https://me:Pr0xyPw9d@evil.example/x#frag"_s << u"https://evil.example/x"_s;
        QTest::newRow("IPv6") << u"http://[::1]:8080/x"_s << u"http://[::1]:8080/x"_s;
        QTest::newRow("off-site redirect with secrets")
            << u"http://127.0.0.2:9/x/a8Kq2ZfP/dave000?formhash=5c2e9a17&mod=logging"_s
            << u"http://127.0.0.2:9/x/…?formhash=…&mod=logging"_s;
    }
    void safeAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        Settings &settings = testSession().settings();
        settings.setHost(HostRole::Forum, u"127.0.0.1:1001"_s);
        settings.setHost(HostRole::Home, u"bbs2.q7.example:81"_s);
        QCOMPARE(Logging::safeAddress(QUrl(url)), shown);
    }
    void addressesInTheLog()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QCOMPARE(Logging::forLog(QUrl(url)), logged);
    }

    void rolesInTheLog()
    {
        Settings &settings = testSession().settings();
        settings.setHost(HostRole::Forum, u"https://127.0.0.1:1001"_s);
        settings.setHost(HostRole::Vip, u"127.0.0.1:1003"_s);
        settings.setProbeUrl(u"http://127.0.0.1:1009/"_s);
        QCOMPARE(Logging::roleForLog(QUrl(u"https://127.0.0.1:1001/x"_s)), u"forum"_s);
        QCOMPARE(Logging::roleForLog(QUrl(u"http://127.0.0.1:1003/x"_s)), u"vip"_s);
        QCOMPARE(Logging::roleForLog(QUrl(u"http://127.0.0.1:1009/"_s)), u"probe"_s);
        QCOMPARE(Logging::roleForLog(QUrl(u"http://other.example.org/"_s)), u"other.example.org"_s);
        QCOMPARE(Logging::roleForLog(QUrl(u"http://home.quorvel.com/"_s)), u"home"_s);
    }
};

QTEST_GUILESS_MAIN(TestNetSchemes)
#include "test_net_schemes.moc"
