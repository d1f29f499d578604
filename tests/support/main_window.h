// The operator window as panelui opens it, for tests and benchmarks on the
// offscreen platform: the QML types registered, the image-show object and the
// picture providers given to the engine, then qrc:/main.qml. No engine feeds
// the window here, so its start-up ticks and picture feeds are stopped.
// Links panelui_startup; the test itself links panelui_resources (main.qml).
#pragma once

class QObject;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QString;
class UiprocImageShow;

// Gives `engine` what panelui gives its engine: `imageShow` as "CodeImage"
// with its picture providers, and the QR code provider. `imageShow` must
// outlive `engine`.
void givePanelObjects(QQmlEngine& engine, UiprocImageShow& imageShow);

// Creates and shows the window from `engine` (given the panel objects first);
// null, with QML's errors on standard error, when main.qml does not load.
// The caller owns the window.
QQuickWindow* openMainWindow(QQmlEngine& engine);

// Attaches the window's objects to the device as the program does when its
// start-up ends (f_connectBIZ) and starts panelcore's network side; false,
// said on standard error, when the network side does not start.
bool connectMainWindow(QObject* window);

// The QObject-valued property `name` of `from`; null when either is missing.
QObject* objectProperty(QObject* from, const char* name);

// The item named `name` under `item` (itself included), depth first through
// the visual tree (a Repeater's items are no QObject children of anything).
QQuickItem* findItem(QQuickItem* item, const QString& name);

// Runs the event loop for `ms` milliseconds.
void settle(int ms);

// Runs the event loop until `window` shows a new frame; false after 5 s.
bool waitForFrame(QQuickWindow* window);
