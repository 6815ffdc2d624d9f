#pragma once
// The online version check: one HTTP GET to the maker's version service.
#include <QString>

inline constexpr int Version_Timeout_Ms = 5000;

// The answer body, or an empty text on any failure (no network, refused
// connection, a status other than success, a redirection, no answer within
// `timeout_ms`). Blocks the caller, but not longer than the time-out; user
// input is held back meanwhile so no other action starts.
QString Fetch_Version_Answer(const QString& base_url, int timeout_ms = Version_Timeout_Ms);

// True when the service at `base_url` names a version newer than the installed one.
bool Check_Version(const QString& base_url, int timeout_ms = Version_Timeout_Ms);
