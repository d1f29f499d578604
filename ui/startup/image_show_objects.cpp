/*
 * Lends the QML engine a pointer to the image-show object and hands it picture providers that the
 * engine then owns.
 */
#include "image_show_objects.h"

#include <QQmlContext>
#include <QQmlEngine>

#include "uiproc_image_show.h"

void giveImageShow(QQmlEngine& engine, UiprocImageShow& imageShow) {
  engine.rootContext()->setContextProperty(QStringLiteral("CodeImage"), &imageShow);
  for (int i = 0; i < UiprocImageShow::kProviders; ++i)
    engine.addImageProvider(QLatin1String(UiprocImageShow::providerId(i)), imageShow.createProvider(i));
}
