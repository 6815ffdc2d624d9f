#pragma once
// The online version check: one HTTP GET to the maker's version service.
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

inline constexpr int Version_Timeout_Ms = 5000;
// The part of the time-out the system's proxy look-up may take; past it the
// request goes direct.
inline constexpr int Proxy_Lookup_Bound_Ms = 1500;
inline constexpr int Proxy_Poll_Ms = 20;

// The proxy the system names for `url` (NoProxy for a direct connection), or
// NoProxy when its look-up has not answered within `bound_ms`. The window's
// messages are processed while it waits.
QNetworkProxy System_Proxy_Within(const QUrl& url, int bound_ms);

// The answer body, or an empty text on any failure (no network, refused
// connection, a status other than success, a redirection, no answer within
// `timeout_ms`). Blocks the caller, but not longer than the time-out; user
// input is held back meanwhile so no other action starts.
QString Fetch_Version_Answer(const QString& base_url, int timeout_ms = Version_Timeout_Ms);

// True when the service at `base_url` names a version newer than the installed one.
// Announces its answer through Version_Check_Events().
bool Check_Version(const QString& base_url, int timeout_ms = Version_Timeout_Ms);

// Every window that shows a check's answer follows every check, whoever
// asked: a link from an earlier answer goes when a later one finds nothing newer.
class TVersion_Check_Events : public QObject {
    Q_OBJECT
  signals:
    void Answered(bool newer);
};
TVersion_Check_Events& Version_Check_Events();
