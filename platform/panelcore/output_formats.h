// Output formats as the screens write them ("1920x1080@60", width "x" height
// "@" rate) and the switcher's format indexes, from the format table the
// daemon keeps (compiled in from daemon/video).
#pragma once
#include <QString>
#include <QStringList>

namespace panelcore {

// The screens' text of format index `index`; empty for indexes without a row.
QString outputFormatText(int index);
// The index of a format text; -1 when no row of the table has that name.
int outputFormatIndex(const QString& text);

// Whether a text (a stream URL) holds a control character (a line break).
bool hasControlCharacter(const QString& text);
// The URLs the engine can stream to, in order: trimmed, long enough, without
// control characters, at most four (objects_engine.cpp).
QStringList usableStreamUrls(const QStringList& urls);

}  // namespace panelcore
