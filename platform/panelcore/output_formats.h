// Output formats as the screens write them ("1920x1080@60", width "x" height
// "@" rate) and the switcher's format indexes, from the format table the
// daemon keeps (compiled in from daemon/video).
#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace panelcore {

// The screens' text of format index `index`; empty for indexes without a row.
QString outputFormatText(int index);
// The index of a format text; -1 when no row of the table has that name.
int outputFormatIndex(const QString& text);

// Whether a text (a stream URL) holds a control character (a line break).
bool hasControlCharacter(const QString& text);
// Whether two stream URLs name one stream, as the engine counts them
// (stream_url.h): scheme and host without case, a default port as none, a
// slash at the end as none. A list of URLs holds each stream once, in the
// spelling it came with first.
bool sameStreamUrl(const QString& a, const QString& b);
// Whether `urls` holds a URL of the same stream as `url`.
bool holdsStreamUrl(const QStringList& urls, const QString& url);
// The URLs the engine can stream to, in order: trimmed, long enough, without
// control characters or repeats, at most four (objects_engine.cpp).
QStringList usableStreamUrls(const QStringList& urls);

// What is taken of a stream configuration file: a hostile file (a USB disk
// anyone can write) then costs what a short one does.
constexpr int kStreamConfigMaxUrls = 64;
constexpr qint64 kStreamConfigMaxBytes = 64 * 1024;
// The stream configuration's URLs, one a line, in order: trimmed, without
// control characters or repeats, at most kStreamConfigMaxUrls of the first
// kStreamConfigMaxBytes (a line cut by that bound is left out)
// (objects_output.cpp).
QStringList readStreamConfig(QIODevice& file);

}  // namespace panelcore
