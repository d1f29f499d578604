import QtQuick 2.15

// Tisk: a views page's take, save or delete shows on the scene keys 200 ms
// later (the library has the view's picture by then).
Timer {
    interval: 200

    function f_restart() {
        if (gIsTisk)
            restart()
    }

    onTriggered: keyBoardFunc.f_setBrelPresetColor()
}
