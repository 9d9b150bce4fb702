// The client behind a proxy. A forwarding HTTP proxy of the tests stands between the client and
// the in-process simulator; its own log of request lines shows what went through it. A whole
// visit (probe, sign-in, identity check, panel, exchange, sign-out, lost password) goes through
// it with http_proxy from the environment and with --proxy, with and without the proxy asking for
// a password: every request the simulator received came through the proxy, the probe got no
// cookie, the proxy's password reached neither the site nor any log line. A proxy that refuses
// the connection or asks for a password it does not get is named on the login window's status
// line. --no-proxy and no_proxy send requests direct. The real program refuses a --proxy it
// cannot use before it starts, and signs in through --proxy or http_proxy.
#include "AwaitedNet.h"
#include "base/Logging.h"
#include "base/Settings.h"
#include "ClientWindows.h"
#include "CommandLine.h"
#include "ForumSimulator.h"
#include "LogCapture.h"
#include "net/CookieStore.h"
#include "net/Inet.h"
#include "net/Network.h"
#include "ProxyVariables.h"
#include "rules/SavedAccount.h"
#include "ScriptedServer.h"
#include "SimSession.h"
#include "start/StartRoutine.h"
#include "TestProxy.h"
#include "WholeVisit.h"
#include "TestSession.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kProxyUser = "member7";
const QByteArray kProxyPassword = "Pr0xyPw9d";


QString proxyUrl(const QString &hostAndPort, bool credentials, const QString &scheme = u"http"_s)
{
    const QString user = credentials ? QString::fromLatin1(kProxyUser + ':' + kProxyPassword + '@') : QString();
    return scheme + u"://"_s + user + hostAndPort;
}

// "--proxy URL" as the start routine takes it, or http_proxy in the environment.
void useProxy(const QString &how, const QString &url)
{
    if (how == u"option"_s) {
        QString error;
        QVERIFY2(applyCommandLine({u"quorvel"_s, u"--proxy"_s, url}, &error), qPrintable(error));
        QVERIFY2(testSession().network().checkProxySetting(&error), qPrintable(error));
    } else {
        qputenv("http_proxy", url.toUtf8());
    }
}

// The whole address a request the simulator received was sent to.
QByteArray addressOf(const ForumSimulator &sim, const ForumSimulator::RecordedRequest &request)
{
    return request.method + ' ' + sim.origin(request.role).toLatin1() + request.pathAndQuery;
}

// Anything of the proxy's password or its Basic credentials in text.
bool holdsProxySecret(const QByteArray &text)
{
    return text.contains(kProxyPassword) || text.contains(QByteArray(kProxyUser + ':' + kProxyPassword).toBase64());
}

} // namespace

class TestProxyUse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeVisitThroughTheProxy_data();
    void wholeVisitThroughTheProxy();
    void refusingProxyNamedOnTheStatusLine_data();
    void refusingProxyNamedOnTheStatusLine();
    void directWhenTold_data();
    void directWhenTold();
    void programRefusesAProxyItCannotUse_data();
    void programRefusesAProxyItCannotUse();
    void programSignsInThroughTheProxy_data();
    void programSignsInThroughTheProxy();

private:
    void startCapture();
    [[nodiscard]] QString stopCapture();
    std::unique_ptr<ProxyVariables> m_variables;
    std::unique_ptr<SimSession> m_session;
};

void TestProxyUse::initTestCase()
{
    QVERIFY2(QFileInfo(qEnvironmentVariable("QUORVEL_EXE")).isExecutable(), "QUORVEL_EXE names no program");
}

void TestProxyUse::init()
{
    m_variables = std::make_unique<ProxyVariables>();
}

void TestProxyUse::cleanup()
{
    closeClientWindows();
    testSession().setLoginWindowOpener({});
    (void)stopCapture();
    m_session.reset();
    testSession().settings().restoreDefaults();
    m_variables.reset();
}

void TestProxyUse::startCapture()
{
    LogCapture::start();
    Logging::setVerbose(true);
}

QString TestProxyUse::stopCapture()
{
    Logging::setVerbose(false);
    return LogCapture::stop();
}

void TestProxyUse::wholeVisitThroughTheProxy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("credentials");
    QTest::newRow("http_proxy from the environment") << u"environment"_s << false;
    QTest::newRow("http_proxy with user and password") << u"environment"_s << true;
    QTest::newRow("--proxy") << u"option"_s << false;
    QTest::newRow("--proxy with user and password") << u"option"_s << true;
}

void TestProxyUse::wholeVisitThroughTheProxy()
{
    QFETCH(QString, how);
    QFETCH(bool, credentials);
    m_session = std::make_unique<SimSession>(3000);
    QVERIFY(m_session->isRunning());
    ForumSimulator &sim = m_session->sim();
    ForumSimulator::Member *member = sim.member(u"小明"_s);
    QVERIFY(member);
    member->za = 40;
    member->quorvelbi = 100;
    TestProxy proxy;
    QVERIFY(proxy.isListening());
    if (credentials)
        proxy.requireCredentials(kProxyUser, kProxyPassword);
    useProxy(how, proxyUrl(proxy.hostAndPort(), credentials));
    if (QTest::currentTestFailed())
        return;
    registerWindows(testSession());
    startCapture();

    const WholeVisit::IdentityTicker tick;
    SeamRecorder &seams = m_session->seams;
    const QString password = u"xm&=+%密码"_s;
    QPointer<Form1> login = Form1::openNew(testSession());
    QPointer<Form2> panel = WholeVisit::signIn(login, u"小明"_s, password, seams);
    QVERIFY(panel);
    const auto vipPages = [&sim] {
        const QList<ForumSimulator::RecordedRequest> all = sim.requests();
        return std::count_if(all.cbegin(), all.cend(),
                             [](const ForumSimulator::RecordedRequest &r) { return r.role == ForumSimulator::Role::Vip; });
    };
    const auto vipPagesBefore = vipPages();
    WholeVisit::exchange(*panel, u"8"_s, password, u"38"_s, seams);
    QVERIFY(!QTest::currentTestFailed());
    // The balances show before the reading after the exchange is over: its VIP page comes last.
    // It reaches the site before the sign-out, which would stop it on its way through the proxy.
    QTRY_COMPARE_WITH_TIMEOUT(vipPages(), vipPagesBefore + 1, 5000);
    QVERIFY(WholeVisit::signOut(panel, seams));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requestsTo("action=logout").isEmpty(), 5000);
    QVERIFY(!WholeVisit::askForLostPassword(u"小明"_s, u"xiaoming@example.com"_s, seams).isEmpty());
    const QString log = stopCapture();

    // Every request the site received came through the proxy, and the proxy passed on nothing else.
    QList<QByteArray> received;
    for (const ForumSimulator::RecordedRequest &request : sim.requests())
        received << addressOf(sim, request);
    QList<QByteArray> forwarded = proxy.forwardedLines();
    for (const char *part : {"action=login", "ac=credit", "op=exchange", "action=logout", "lostpasswd"})
        QVERIFY2(std::any_of(received.cbegin(), received.cend(), [&](const QByteArray &a) { return a.contains(part); }), part);
    QVERIFY(!sim.requestsTo(QByteArray()).isEmpty());
    QVERIFY(std::any_of(sim.requests().cbegin(), sim.requests().cend(), [](const ForumSimulator::RecordedRequest &r) {
        return r.role == ForumSimulator::Role::Probe;
    }));
    std::sort(received.begin(), received.end());
    std::sort(forwarded.begin(), forwarded.end());
    QCOMPARE(forwarded, received);

    for (const ForumSimulator::RecordedRequest &request : sim.requests()) {
        const QByteArray what = addressOf(sim, request);
        // The probe's site is not the forum's: no cookie went there, proxy or not.
        if (request.role == ForumSimulator::Role::Probe)
            QVERIFY2(request.header("Cookie").isEmpty(), what.constData());
        // The proxy's credentials stop at the proxy.
        QVERIFY2(request.header("Proxy-Authorization").isEmpty(), what.constData());
        QVERIFY2(!holdsProxySecret(request.pathAndQuery + request.body), what.constData());
        for (const auto &header : request.headers)
            QVERIFY2(!holdsProxySecret(header.second), what.constData());
    }
    if (credentials) {
        // Asked for, and given, on every request it passed on.
        QVERIFY(std::any_of(proxy.requests().cbegin(), proxy.requests().cend(),
                            [](const ProxiedRequest &r) { return !r.forwarded; }));
        for (const ProxiedRequest &request : proxy.requests())
            QVERIFY(!request.forwarded || request.headers.value("proxy-authorization").startsWith("Basic "));
    }
    QVERIFY2(log.contains(u"quorvel.net: POST forum /member.php?mod=logging&action=login"_s), qPrintable(log));
    QVERIFY2(!holdsProxySecret(log.toUtf8()) && !log.contains(QString::fromLatin1(kProxyUser)), qPrintable(log));
}

void TestProxyUse::refusingProxyNamedOnTheStatusLine_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("status"); // %1: the proxy's HOST:PORT
    const QString refused = u"无法连接代理服务器 %1"_s;
    const QString password = u"代理服务器 %1 要求身份验证"_s;
    QTest::newRow("environment, nobody listens") << u"environment"_s << u"http"_s << u"refused"_s << refused;
    QTest::newRow("--proxy, nobody listens") << u"option"_s << u"http"_s << u"refused"_s << refused;
    QTest::newRow("--proxy socks5, nobody listens") << u"option"_s << u"socks5"_s << u"refused"_s << refused;
    QTest::newRow("environment, 407 without a password") << u"environment"_s << u"http"_s << u"no password"_s << password;
    QTest::newRow("--proxy, 407 without a password") << u"option"_s << u"http"_s << u"no password"_s << password;
    QTest::newRow("environment, 407 for a wrong password") << u"environment"_s << u"http"_s << u"wrong password"_s << password;
    QTest::newRow("--proxy, 407 for a wrong password") << u"option"_s << u"http"_s << u"wrong password"_s << password;
}

// The probe, the sign-in's first request, meets the proxy's refusal: the status line names the
// proxy by host and port, never by its user name or password, and nothing reached the site.
void TestProxyUse::refusingProxyNamedOnTheStatusLine()
{
    QFETCH(QString, how);
    QFETCH(QString, scheme);
    QFETCH(QString, failure);
    QFETCH(QString, status);
    m_session = std::make_unique<SimSession>(3000);
    QVERIFY(m_session->isRunning());
    TestProxy proxy;
    QVERIFY(proxy.isListening());
    QString where = proxy.hostAndPort();
    if (failure == u"refused"_s) {
        where = closedLoopbackAddress();
        QVERIFY(!where.isEmpty());
    } else {
        proxy.requireCredentials(kProxyUser, "the-right-one");
    }
    // A wrong password is still one that must appear nowhere.
    const bool withCredentials = failure != u"no password"_s;
    useProxy(how, proxyUrl(where, withCredentials, scheme));
    if (QTest::currentTestFailed())
        return;
    registerWindows(testSession());
    startCapture();

    QPointer<Form1> login = Form1::openNew(testSession());
    login->Text1->setText(u"alice"_s);
    login->Text2->setText(u"alice123"_s);
    login->Command1->click();
    const QString expected = status.arg(where);
    QTRY_COMPARE_WITH_TIMEOUT(login->status(), expected, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(loginWindowIdle(login), 5000);
    const QString log = stopCapture();
    QVERIFY(m_session->sim().requests().isEmpty());
    if (failure != u"refused"_s)
        QVERIFY(!proxy.requests().isEmpty());
    QVERIFY(proxy.forwardedLines().isEmpty());
    QVERIFY2(!holdsProxySecret(log.toUtf8()) && !log.contains(QString::fromLatin1(kProxyUser)), qPrintable(log));
    // Said on standard error too, as a refused certificate is.
    QVERIFY2(log.contains(u"quorvel.net: "_s + expected), qPrintable(log));
}

void TestProxyUse::directWhenTold_data()
{
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<bool>("noProxyOption");
    QTest::addColumn<bool>("direct");
    QTest::newRow("--no-proxy over http_proxy") << QString() << true << true;
    QTest::newRow("no_proxy names the address") << u"localhost,127.0.0.1"_s << false << true;
    QTest::newRow("no_proxy names its range") << u"10.0.0.0/8, 127.0.0.0/8"_s << false << true;
    QTest::newRow("no_proxy is *") << u"*"_s << false << true;
    QTest::newRow("no_proxy names another host") << u"localhost,.example.org"_s << false << false;
    QTest::newRow("no_proxy empty: loopback through the proxy") << QString() << false << false;
}

// http_proxy names a proxy where nobody listens: a request that goes direct reaches the probe's
// site, one that goes through the proxy fails naming it.
void TestProxyUse::directWhenTold()
{
    QFETCH(QString, noProxy);
    QFETCH(bool, noProxyOption);
    QFETCH(bool, direct);
    m_session = std::make_unique<SimSession>(3000);
    QVERIFY(m_session->isRunning());
    const QString nowhere = closedLoopbackAddress();
    QVERIFY(!nowhere.isEmpty());
    qputenv("http_proxy", QString(u"http://"_s + nowhere).toLatin1());
    if (!noProxy.isEmpty())
        qputenv("no_proxy", noProxy.toLatin1());
    if (noProxyOption)
        QVERIFY(applyCommandLine({u"quorvel"_s, u"--no-proxy"_s}));

    Inet inet(testSession().network());
    const QString text = openedText(inet, testSession().settings().probeUrl());
    QCOMPARE(!text.isEmpty(), direct);
    QCOMPARE(m_session->sim().requests().size(), direct ? 1 : 0);
    QCOMPARE(inet.lastProxyProblem(), direct ? QString() : u"无法连接代理服务器 "_s + nowhere);
}

void TestProxyUse::programRefusesAProxyItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("another scheme") << QStringList{u"--proxy"_s, u"https://member7:Pr0xyPw9d@proxy.example:3128"_s}
                                    << u"the scheme must be http or socks5"_s;
    QTest::newRow("no port") << QStringList{u"--proxy=http://member7:Pr0xyPw9d@proxy.example"_s} << u"no port"_s;
    QTest::newRow("no scheme") << QStringList{u"--proxy"_s, u"member7:Pr0xyPw9d@proxy.example:3128"_s} << u"no scheme"_s;
    QTest::newRow("a path") << QStringList{u"--proxy"_s, u"http://proxy.example:3128/pac"_s} << u"only scheme, host and port"_s;
    QTest::newRow("empty") << QStringList{u"--proxy="_s} << u"--proxy needs an address"_s;
    QTest::newRow("with --no-proxy") << QStringList{u"--no-proxy"_s, u"--proxy"_s, u"http://proxy.example:3128"_s}
                                     << u"--proxy and --no-proxy cannot be given together"_s;
}

// As every other bad option: the reason on standard error, exit status 2, no window, no request.
void TestProxyUse::programRefusesAProxyItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    ScriptedServer site;
    QVERIFY(site.isListening());
    QTemporaryDir data;
    QProcess child;
    child.start(qEnvironmentVariable("QUORVEL_EXE"),
                QStringList{u"--forum-host"_s, site.origin(), u"--probe-url"_s, site.url(u"/"_s), u"--data-dir"_s, data.path()}
                    + arguments);
    QVERIFY(child.waitForFinished(20000));
    const QString error = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 2);
    QVERIFY2(error.contains(said), qPrintable(error));
    QVERIFY2(!error.contains(QString::fromLatin1(kProxyPassword)), qPrintable(error));
    QVERIFY(site.requests().isEmpty());
}

void TestProxyUse::programSignsInThroughTheProxy_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("--proxy with user and password") << u"option"_s;
    QTest::newRow("http_proxy with user and password") << u"environment"_s;
}

// The real program, signing in automatically from a saved account with --verbose: every request
// up to the panel's credit page came through the proxy, and its password is nowhere in the output.
void TestProxyUse::programSignsInThroughTheProxy()
{
    QFETCH(QString, how);
    m_session = std::make_unique<SimSession>(3000);
    QVERIFY(m_session->isRunning());
    ForumSimulator &sim = m_session->sim();
    TestProxy proxy;
    QVERIFY(proxy.isListening());
    proxy.requireCredentials(kProxyUser, kProxyPassword);
    QTemporaryDir data;
    const SavedAccount saved = SavedAccount::fromSignIn(true, u"dave"_s, u"dave000"_s, true, u"3"_s, u"上海"_s, true);
    QVERIFY(saved.save(data.filePath(u"login.ini"_s)));

    QStringList arguments = sim.clientArguments();
    arguments << u"--data-dir"_s << data.path() << u"--verbose"_s;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : ProxyVariables::kNames)
        environment.remove(QString::fromLatin1(name));
    environment.remove(u"QT_LOGGING_RULES"_s);
    const QString url = proxyUrl(proxy.hostAndPort(), true);
    if (how == u"option"_s)
        arguments << u"--proxy"_s << url;
    else
        environment.insert(u"http_proxy"_s, url);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(qEnvironmentVariable("QUORVEL_EXE"), arguments);
    QVERIFY(child.waitForStarted(10000));
    const bool reached = QTest::qWaitFor([&] { return !sim.requestsTo("ac=credit").isEmpty(); }, 20000);
    QTest::qWait(1000); // the rest of the panel's requests
    const QString log = endChild(child);
    QVERIFY2(reached, qPrintable(log));

    QList<QByteArray> received;
    for (const ForumSimulator::RecordedRequest &request : sim.requests())
        received << addressOf(sim, request);
    QList<QByteArray> forwarded = proxy.forwardedLines();
    std::sort(received.begin(), received.end());
    std::sort(forwarded.begin(), forwarded.end());
    QCOMPARE(forwarded, received);
    QVERIFY(received.size() >= 5);
    QVERIFY2(log.contains(u"quorvel.net: "_s), qPrintable(log));
    QVERIFY2(!holdsProxySecret(log.toUtf8()) && !log.contains(QString::fromLatin1(kProxyUser)), qPrintable(log));
}

QTEST_MAIN(TestProxyUse)
#include "test_proxy.moc"
