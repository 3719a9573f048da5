#pragma once

#include <QByteArray>
#include <QDateTime>
#include <utility>

// A page as the forum answered it: its bytes, and the headers that say how to read them.
struct WebPage
{
    WebPage() = default;
    // A page known by its bytes alone (a test's, a page handed over).
    WebPage(QByteArray bytes) : body(std::move(bytes)) {} // NOLINT: a page's bytes are a page
    QByteArray body;
    QByteArray contentType; // the Content-Type header; empty where there was none
    QDateTime date;         // the Date header, UTC; invalid where there was none or it does not read
};
