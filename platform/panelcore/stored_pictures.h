// Pictures of screen items kept as files of the device root (scene and camera
// preset pictures). A picture counts as stored from the call that stores it,
// though the grab finishes later; its URL changes at each store, so that a
// page showing it loads it again instead of its cached copy. A store that
// cannot be written whole (a full storage, a link at the name) keeps the
// picture before, or none: the URL then answers what the file holds.
#pragma once
#include <QObject>
#include <QString>

namespace panelcore {

// The picture's source for the screens (DiskPicture::url, revision N) while
// stored, else empty.
QString storedPictureUrl(const QString& path);
// Grabs `item` (a shown QQuickItem) into `path`; without one, a black picture,
// written at once. False when the picture could not be written (known at once
// for the black picture; a grab's failure is logged when it ends).
bool storePicture(QObject* context, const QString& path, QObject* item);
void removePicture(const QString& path);

}  // namespace panelcore
