// What the screens reach of the image-show object: the object itself as
// "CodeImage" (its refresh signals) and one picture provider per feed.
#pragma once

class QQmlEngine;
class UiprocImageShow;

// `imageShow` must outlive `engine`, which holds it until it is destroyed.
void giveImageShow(QQmlEngine& engine, UiprocImageShow& imageShow);
