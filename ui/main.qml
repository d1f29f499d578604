import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import vesk_desktop 1.0

// The operator program's one window.
ApplicationWindow {
    id: mainWindow

    readonly property bool isLinux: Qt.platform.os === "linux"

    width: isLinux ? 1920 : 1900
    height: Screen.height === 1152 ? 1152 : 1080
    minimumWidth: isLinux ? 1920 : 1900
    minimumHeight: 1080
    color: "#FF0F0F0F"
    flags: isLinux ? (Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint) : Qt.Window
    visible: true

    // 0 English, 1 Chinese: pages that build texts in script reassign them when it changes.
    property int languageType: uiProc.getLanguageType()

    // Texts handed through here show unchanged in both languages.
    function f_QSTR(text) {
        return text
    }

    UiprocMain {
        id: uiProc
    }

    Kovauiproc {
        id: kvuiproc
    }

    Component.onCompleted: kvuiproc.f_connectBIZ()
    Component.onDestruction: kvuiproc.f_disconnectBIZ()
}
