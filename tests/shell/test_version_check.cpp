// The online version check against a small HTTP server on 127.0.0.1 that the
// test runs in its own thread's event loop.
#include "shell_fixture.h"

#include "Linux_Only.h"
#include "UCheck_Version.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// Answers every request with `status` and `body`; with `silent` it accepts the
// connection and never answers.
class TVersion_Server {
  public:
    // Goes in right after "HTTP/1.0 ", so it has to hold both the code and the reason phrase, as
    // in "404 Not Found".
    QByteArray status = "200 OK";
    QByteArray body;
    // Inserted raw in front of Content-Length, so each header given here must end with its own
    // "\r\n"; without it the two headers would run into one line.
    QByteArray extra_headers;
    bool silent = false;
    // Grows over all connections and is never cleared: startsWith() on it looks at the first
    // request, and once one complete request is in it, a later connection is answered at its first
    // bytes.
    QByteArray last_request;

    TVersion_Server() {
        // Port 0 lets the system pick a free port; Base() reads it back, so it is only meaningful
        // after this call.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { Accept(); });
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

  private:
    // Declared last and so destroyed first, together with the sockets it owns, while the fields
    // their handlers read still exist.
    QTcpServer server;

    void Accept() {
        // One newConnection signal can stand for several waiting connections, so the loop takes
        // them until there are none left.
        while (QTcpSocket* s = server.nextPendingConnection()) {
            s->setParent(&server);
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                last_request += s->readAll();
                // A request may arrive in pieces; the answer waits for the blank line that ends
                // the headers. A silent server still records what it was sent.
                if (silent || !last_request.contains("\r\n\r\n"))
                    return;
                // The status and body are read at the moment of answering, so a test may change
                // them between two checks on the same server.
                s->write("HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\n" + extra_headers +
                         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Closes only after the written bytes have gone out, so the answer is not cut
                // short.
                s->disconnectFromHost();
            });
        }
    }
};

} // namespace

// The rows put the limit between 2.004 and 2.005. "Ver. 10.00" is expected to give false, so the
// rule is not a plain comparison of numbers. The 500 row carries a version that would otherwise be
// high enough, which leaves the status as the reason for its false.
TEST(Version_Check, AnswersOfTheService) {
    const struct {
        const char* status;
        const char* body;
        bool newer;
    } cases[] = {
        {"200 OK", "Ver. 2.005", true},
        {"200 OK", "Ver. 2.004", false},
        {"200 OK", "Ver. 1.999", false},
        {"200 OK", "  ver. 0.000 \r\n", false},
        {"200 OK", "Ver. 10.00", false},
        {"200 OK", "2.010", true},
        {"200 OK", "<html><head><title>Error</title></head><body>Server error</body></html>",
         false},
        {"404 Not Found", "<html><body>Not Found 9.999</body></html>", false},
        {"500 Internal Server Error", "Ver. 9.999", false},
    };
    for (const auto& c : cases) {
        // A new server for each row keeps last_request down to the request of that row.
        TVersion_Server server;
        server.status = c.status;
        server.body = c.body;
        EXPECT_EQ(Check_Version(server.Base()), c.newer) << c.status << " / " << c.body;
        // The match stops after "HTTP/1.", which leaves the minor version open, while the path and
        // the query must agree to the letter.
        EXPECT_TRUE(server.last_request.startsWith(
            "GET /home/download/GetversionSW.asp?nomesw=SW93817 HTTP/1."))
            << server.last_request.toStdString();
    }
}

TEST(Version_Check, RedirectionIsNotFollowed) {
    TVersion_Server target;
    // Following the redirection would reach a newer version and turn the result into true; the
    // empty last_request below also shows that no request was sent here.
    target.body = "Ver. 9.999";
    TVersion_Server server;
    server.status = "302 Found";
    server.extra_headers = "Location: " + target.Base().toUtf8() + "/\r\n";
    EXPECT_FALSE(Check_Version(server.Base()));
    EXPECT_TRUE(target.last_request.isEmpty());
}

TEST(Version_Check, SilentServerGivesFalseWithinTheTimeOut) {
    TVersion_Server server;
    server.silent = true;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(Check_Version(server.Base()));
    // The lower bound tells a real time-out from a check that failed early, with 100 ms for timer
    // inaccuracy; the upper one leaves 1.5 s for a busy machine.
    EXPECT_GE(t.elapsed(), Version_Timeout_Ms - 100);
    EXPECT_LT(t.elapsed(), Version_Timeout_Ms + 1500);
}

TEST(Version_Check, RefusedConnectionGivesFalseAtOnce) {
    quint16 port = 0;
    {
        // Borrows a free port and gives it back at the end of the block, so that the address used
        // below has no listener and the connection is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(Check_Version(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EXPECT_LT(t.elapsed(), 2000);
    // Text that is no address at all must end in the same plain false as a server that cannot be
    // reached.
    EXPECT_FALSE(Check_Version(QStringLiteral("not a url at all")));
}

// A site that reaches the maker's server only through the proxy its system
// names still gets the answer: the host below resolves nowhere, so only the
// proxy can answer.
TEST(Version_Check, TheSystemsProxyIsUsed) {
    KOLVEX_LINUX_ONLY("the proxy is named by http_proxy, which Windows' look-up does not read");
    TVersion_Server proxy;
    proxy.body = "Ver. 9.999";
    // The variable holds for the whole process: it is set before the check and removed before the
    // expectations, as later tests would otherwise be sent to a proxy that no longer exists.
    qputenv("http_proxy", proxy.Base().toLatin1());
    const bool newer = Check_Version(QStringLiteral("http://version.invalid"));
    qunsetenv("http_proxy");
    EXPECT_TRUE(newer);
    // A client talking to a proxy puts the full address in the request line, where a direct
    // request has only the path; this is what proves the route taken.
    EXPECT_TRUE(proxy.last_request.startsWith(
        "GET http://version.invalid/home/download/GetversionSW.asp?nomesw=SW93817 HTTP/1."))
        << proxy.last_request.toStdString();
}

TEST_F(Shell_Test, TimerShowsTheLinkOnlyForANewerVersion) {
    TVersion_Server server;
    server.body = "Ver. 2.005";
    auto& m = Start();
    m.Set_Web_Base(server.Base());
    // Calls the timer's handler directly instead of waiting for the interval; the label is
    // examined as soon as it returns, so the check must be complete by then.
    m.Timer_UpdateTimer();
    EXPECT_FALSE(m.LL_Update->isHidden());
    EXPECT_TRUE(m.LL_Update->text().contains(Txt(20)));
    EXPECT_TRUE(
        m.LL_Update->text().contains(server.Base() + "/Home/download/download.asp#HD93817"));
    EXPECT_TRUE(m.Timer_Update->isActive());
    // 7200000 ms is two hours.
    EXPECT_EQ(m.Timer_Update->interval(), 7200000);

    // Switching the check off keeps the link shown but stops further checks.
    Kolvex.Enable_Internet = Kolvex.Enable_Update = true;
    m.Set_Update_Timer();
    // Has to be set up before the click on Btn_Opz, because that click returns only when the
    // dialog has been closed.
    When_Modal([](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        o->CB_En_Con->setChecked(false);
        QTest::mouseClick(o->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    EXPECT_FALSE(m.LL_Update->isHidden());
    EXPECT_FALSE(m.Timer_Update->isActive());

    server.body = "Ver. 2.004";
    // The handler is called by hand although the timer is stopped, and an answer with nothing
    // newer must still take the link away.
    m.Timer_UpdateTimer();
    EXPECT_TRUE(m.LL_Update->isHidden());
    EXPECT_TRUE(messages.empty()) << "the network is never reported";
}

TEST_F(Shell_Test, ManualCheckShowsLinkOrNoUpdate) {
    TVersion_Server server;
    auto& m = Start();
    m.Set_Web_Base(server.Base());
    // Holds the label's visibility and text for each pass, gathered while the dialog is open and
    // compared after it has closed.
    std::vector<std::pair<bool, QString>> seen;
    for (const char* body : {"Ver. 3.000", "Ver. 0.000"}) {
        server.body = body;
        When_Modal([&](QDialog* d) {
            auto* o = dynamic_cast<TFSoftOptions*>(d);
            // Checked on both openings, so the second dialog must not start with the result of the
            // first.
            EXPECT_TRUE(o->LL_Check_Update->isHidden());
            o->CB_En_Con->setChecked(true);
            o->CB_Update->setChecked(true);
            QTest::mouseClick(o->Btn_Check_Update, Qt::LeftButton);
            seen.emplace_back(!o->LL_Check_Update->isHidden(), o->LL_Check_Update->text());
            QTest::mouseClick(o->Btn_Cancel, Qt::LeftButton);
        });
        QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    }
    // Stops the test if a dialog did not appear, since the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_TRUE(seen[0].second.contains(QStringLiteral("href=")));
    EXPECT_TRUE(seen[0].second.contains(Txt(314)));
    // The label is visible after either answer; only its text differs, and without an update it is
    // exactly Txt(315), with no link.
    EXPECT_TRUE(seen[1].first);
    EXPECT_EQ(seen[1].second, Txt(315));
}

TEST_F(Shell_Test, LinkOfAnEarlierAnswerGoesWhenANewAnswerFindsNothingNewer) {
    TVersion_Server server;
    server.body = "Ver. 2.005";
    auto& m = Start();
    m.Set_Web_Base(server.Base());
    m.Timer_UpdateTimer();
    // Without a link to begin with, finding it hidden at the end would prove nothing.
    ASSERT_FALSE(m.LL_Update->isHidden());

    server.body = "Ver. 2.004";
    QString in_dialog;
    When_Modal([&](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        o->CB_En_Con->setChecked(true);
        o->CB_Update->setChecked(true);
        QTest::mouseClick(o->Btn_Check_Update, Qt::LeftButton);
        in_dialog = o->LL_Check_Update->text();
        // Three answers in one dialog: 2.004 gives no update, 2.006 brings the link, and 0.000
        // must remove it again.
        server.body = "Ver. 2.006";
        QTest::mouseClick(o->Btn_Check_Update, Qt::LeftButton);
        EXPECT_TRUE(o->LL_Check_Update->text().contains(Txt(314)));
        server.body = "Ver. 0.000";
        QTest::mouseClick(o->Btn_Check_Update, Qt::LeftButton);
        EXPECT_EQ(o->LL_Check_Update->text(), Txt(315)) << "the dialog's link goes as well";
        QTest::mouseClick(o->Btn_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    EXPECT_EQ(in_dialog, Txt(315));
    // The dialog was left with Cancel, yet the main window must still follow the answers received
    // in it.
    EXPECT_TRUE(m.LL_Update->isHidden()) << "the main window's link is gone too";
}

// Answers the version request from a process of its own, as the maker's
// server does, and plays a proxy configuration that is slow to answer (a PAC
// file whose server answers after 8 s), as a network with automatic proxy
// discovery can be.
TEST_F(Shell_Test, ManualCheckIsNotHeldByTheSystemsProxyDiscovery) {
    KOLVEX_LINUX_ONLY("the slow proxy configuration is named by http_proxy, which Windows' "
                      "look-up does not read");
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("home/download")));
    // The Python server hands out files from its working directory, so this file's path has to
    // match the path of the version request; the query is ignored when the file is looked up.
    Write_All(fs::path(root.path().toStdString()) / "home/download/GetversionSW.asp", "Ver. 9.999");
    QProcess servers;
    servers.setWorkingDirectory(root.path());
    // The script opens a web server and a bare socket that accepts each connection and closes it 8
    // s later without a word. It prints both ports in one line, web first, once both are
    // listening.
    servers.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import http.server,socketserver,socket,threading,time\n"
                                  "class S(socketserver.ThreadingMixIn,socketserver.TCPServer):\n"
                                  "  daemon_threads=True\n"
                                  "web=S(('127.0.0.1',0),http.server.SimpleHTTPRequestHandler)\n"
                                  "pac=socket.socket()\n"
                                  "pac.bind(('127.0.0.1',0))\n"
                                  "pac.listen(8)\n"
                                  "def slow():\n"
                                  "  while True:\n"
                                  "    c,_=pac.accept()\n"
                                  "    threading.Timer(8,c.close).start()\n"
                                  "threading.Thread(target=slow,daemon=True).start()\n"
                                  "print(web.server_address[1],pac.getsockname()[1],flush=True)\n"
                                  "web.serve_forever()\n")});
    if (!servers.waitForStarted(10000))
        GTEST_SKIP() << "the servers need /usr/bin/python3";
    // waitForReadyRead() may return with only part of the line, so the loop goes on until a whole
    // one can be read.
    while (!servers.canReadLine())
        ASSERT_TRUE(servers.waitForReadyRead(10000)) << servers.readAllStandardError().data();
    const QStringList ports = QString::fromLatin1(servers.readLine()).trimmed().split(' ');
    ASSERT_EQ(ports.size(), 2);
    // A connection to the loopback address by its number never asks for a
    // proxy: the service is named by the machine's own name, which stands for
    // a loopback address here.
    const QString host = QHostInfo::localHostName();
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    // This skip comes before http_proxy is set, so leaving here does not leave the variable
    // behind; the QProcess destructor ends the script.
    if (host.isEmpty() || addresses.isEmpty() ||
        !std::all_of(addresses.begin(), addresses.end(),
                     [](const QHostAddress& a) { return a.isLoopback(); }))
        GTEST_SKIP() << "this machine's name does not stand for a loopback address";
    qputenv("http_proxy", "pac+http://127.0.0.1:" + ports[1].toLatin1() + "/proxy.pac");
    auto& m = Start();
    m.Set_Web_Base(QStringLiteral("http://") + host + QLatin1Char(':') + ports[0]);
    qint64 took = -1;
    QString shown;
    When_Modal([&](QDialog* d) {
        auto* o = dynamic_cast<TFSoftOptions*>(d);
        o->CB_En_Con->setChecked(true);
        o->CB_Update->setChecked(true);
        QElapsedTimer t;
        // Timed inside the dialog, so that the start of the main window and the opening of the
        // dialog do not count.
        t.start();
        QTest::mouseClick(o->Btn_Check_Update, Qt::LeftButton);
        took = t.elapsed();
        shown = o->LL_Check_Update->text();
        QTest::mouseClick(o->Btn_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(m.Btn_Opz, Qt::LeftButton);
    qunsetenv("http_proxy");
    // serve_forever() does not return by itself, so the process has to be killed, and then waited
    // for.
    servers.kill();
    servers.waitForFinished();
    // Also guards the next line: had the dialog never opened, took would still be -1 and pass the
    // bound.
    EXPECT_TRUE(shown.contains(Txt(314))) << shown.toStdString();
    EXPECT_LT(took, Version_Timeout_Ms) << "the answer came when the server gave it";
}
