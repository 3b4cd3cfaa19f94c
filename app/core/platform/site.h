#pragma once

#include <QString>
#include <QUrl>

// The maker's web service: the site root is a build setting (ZARNIK_SITE_ROOT),
// read here and nowhere else.
namespace site {

// The site root without a trailing slash, e.g. "https://zarnik.example".
QString root();

// The built-in API base: the site root + "/api".
QString apiBase();

// True for a host on this machine: 127.0.0.0/8, ::1 or "localhost". Only
// these may be spoken to in plain http.
bool isLoopback(const QUrl& url);

// Tests point the site at their own server on this machine; an empty text
// restores the build's root. An address off this machine is refused (false),
// so no test and no stray setting can send shop data elsewhere in the clear.
// The environment variable ZARNIK_SITE_ROOT is honoured under the same rule,
// for running the program against a local service.
bool setRootForTests(const QString& loopbackRoot);

}  // namespace site
