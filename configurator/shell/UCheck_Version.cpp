#include "UCheck_Version.h"

#include "UVersion.h"
#include "UWait_State.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

QString Fetch_Version_Answer(const QString& base_url, int timeout_ms) {
    const QUrl url(QString::fromStdString(Version_Url(base_url.toStdString())));
    if (!url.isValid())
        return {};
    QNetworkAccessManager http;
    // A direct connection: the system's proxy discovery (a PAC file, WPAD)
    // runs on this thread, outside the time-out, and can hold the window a
    // minute and more at the first request.
    http.setProxy(QNetworkProxy::NoProxy);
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
    deadline.start(timeout_ms);
    if (!reply->isFinished()) {
        TWait_State wait; // input made during the request is dropped, not replayed
        loop.exec();
    }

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
