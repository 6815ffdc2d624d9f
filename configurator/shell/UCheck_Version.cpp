#include "UCheck_Version.h"

#include "UVersion.h"
#include "UWait_State.h"

#include "Platform.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// What the system's proxy look-up found, shared with its thread, which may
// outlive the check.
struct TProxy_Answer {
    std::mutex lock;
    bool done = false;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
};

// Runs the event loop of the waiting window until `done` or `deadline`.
void Wait_Until(QEventLoop& loop, const QElapsedTimer& clock, qint64 deadline_ms,
                const std::function<bool()>& done) {
    QTimer poll;
    poll.setInterval(Proxy_Poll_Ms);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= deadline_ms)
            loop.quit();
    });
    poll.start();
    loop.exec();
}

} // namespace

QNetworkProxy System_Proxy_Within(const QUrl& url, int bound_ms) {
    auto answer = std::make_shared<TProxy_Answer>();
    // The system's look-up (a PAC file, WPAD) can take a minute and has no
    // time-out of its own, so it runs apart and the check waits only so long.
    platform::Start_Detached([answer, url] {
        const QList<QNetworkProxy> found =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        std::lock_guard<std::mutex> hold(answer->lock);
        if (!found.isEmpty())
            answer->proxy = found.first();
        answer->done = true;
    });
    const auto done = [&answer] {
        std::lock_guard<std::mutex> hold(answer->lock);
        return answer->done;
    };
    QElapsedTimer clock;
    clock.start();
    if (!done()) {
        QEventLoop loop;
        Wait_Until(loop, clock, bound_ms, done);
    }
    std::lock_guard<std::mutex> hold(answer->lock);
    return answer->done ? answer->proxy : QNetworkProxy(QNetworkProxy::NoProxy);
}

QString Fetch_Version_Answer(const QString& base_url, int timeout_ms) {
    const QUrl url(QString::fromStdString(Version_Url(base_url.toStdString())));
    if (!url.isValid())
        return {};
    TWait_State wait; // input made during the check is dropped, not replayed
    QElapsedTimer clock;
    clock.start();
    QNetworkAccessManager http;
    // The proxy is looked up here within a part of the time-out: left to the
    // request, the system's look-up runs outside it and held the first check
    // of a session a minute and more.
    http.setProxy(System_Proxy_Within(url, std::min(timeout_ms / 2, Proxy_Lookup_Bound_Ms)));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = http.get(request);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(int(std::max<qint64>(1, timeout_ms - clock.elapsed())));
    if (!reply->isFinished())
        loop.exec();

    QString answer;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        answer = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return answer;
}

bool Check_Version(const QString& base_url, int timeout_ms) {
    const bool newer = Is_Newer_Version(Fetch_Version_Answer(base_url, timeout_ms).toStdString());
    emit Version_Check_Events().Answered(newer);
    return newer;
}

TVersion_Check_Events& Version_Check_Events() {
    static TVersion_Check_Events events;
    return events;
}
