import QtQuick 2.15
import QtTest 1.15
import vesk_desktop 1.0
import "qrc:/Public"
import "qrc:/Public/JoystickLib.js" as Joystick

// One joystick convention on every page, the layer bar's: the type's
// x-negative bit (0x01) is right, its y-negative bit (0x10) is up. The list
// pages take right and down as the next row, left and up as the previous,
// and leave diagonal moves alone.
WindowTestCase {
    name: "Joystick"

    // The device's reports by direction: type, then the two magnitudes.
    readonly property var reports: ({
        "right": [0x01, 40, 0], "left": [0x00, 40, 0], "up": [0x10, 0, 40], "down": [0x00, 0, 40],
        "right-down": [0x01, 40, 40]
    })

    function f_move(name) {
        verify(panelcoreProbe.emitSignal("UiprocDealKeyBoard", "updateButtonBarXY", reports[name]), name)
    }

    // The PTZ site of a direction is the camera pad's, in its 3x3 grid.
    function test_direction_site_and_row_step_data() {
        return [
            {"tag": "right", "type": 0x01, "x": 5, "y": 0, "dir": 1, "site": 5, "step": 1},
            {"tag": "up", "type": 0x10, "x": 0, "y": 5, "dir": 2, "site": 1, "step": -1},
            {"tag": "left", "type": 0x00, "x": 5, "y": 0, "dir": 3, "site": 3, "step": -1},
            {"tag": "down", "type": 0x00, "x": 0, "y": 5, "dir": 4, "site": 7, "step": 1},
            {"tag": "right-up", "type": 0x11, "x": 5, "y": 5, "dir": 5, "site": 2, "step": 0},
            {"tag": "right-down", "type": 0x01, "x": 5, "y": 5, "dir": 6, "site": 8, "step": 0},
            {"tag": "left-down", "type": 0x00, "x": 5, "y": 5, "dir": 7, "site": 6, "step": 0},
            {"tag": "left-up", "type": 0x10, "x": 5, "y": 5, "dir": 8, "site": 0, "step": 0},
            {"tag": "centre", "type": 0x11, "x": 0, "y": 0, "dir": 0, "site": -1, "step": 0}
        ]
    }

    function test_direction_site_and_row_step(d) {
        var dir = Joystick.direction(d.type, d.x, d.y)
        compare(dir, d.dir)
        compare(layerMap.f_ptzSite(dir), d.site)
        compare(Joystick.rowStep(d.type, d.x, d.y), d.step)
    }

    PublicLayerMap {
        id: layerMap
    }

    function test_list_pages_data() {
        return [
            {"tag": "display", "url": "qrc:/MenuForm_Setting_System.qml", "row": "selRow"},
            {"tag": "video follows audio", "url": "qrc:/MenuForm_Setting_VFA.qml", "row": "selectedRow"},
            {"tag": "layer window", "url": "qrc:/MenuForm_PIP_Setting.qml", "row": "selectedRow"},
            {"tag": "chroma key", "url": "qrc:/MenuForm_Cutout.qml", "row": "selectedRow"},
            {"tag": "input property", "url": "qrc:/MenuForm_Input_Property.qml", "row": "selectedRow"}
        ]
    }

    // Each move through the window as the panel reports it; the 300 ms after
    // a row change are let pass between moves.
    function test_list_pages(d) {
        f_window()
        window.gIsTisk = false
        window.layerList = [0, 0, 0, 1, 2, 0]  // layer A edited (the layer window page)
        window.f_loadMenu("qrc:/MenuForm.qml")
        window.f_loadMenu(d.url)
        var page = window.currentMenuForm
        compare(page.objectName, d.url.substring(5, d.url.length - 4))
        page[d.row] = 0
        var steps = [["right", 1], ["left", 0], ["down", 1], ["up", 0], ["up", 0], ["right-down", 0]]
        for (var i = 0; i < steps.length; ++i) {
            page.joystickLockUntil = 0
            f_move(steps[i][0])
            compare(page[d.row], steps[i][1], steps[i][0])
        }
        page.joystickLockUntil = 0
        f_move("down")
        f_move("down")
        compare(page[d.row], 1, "a second move within 300 ms is ignored")
    }

    // The same report moves layer A right on the PIP page and selects the next
    // row of a list page; up moves it up and selects the previous row.
    function test_layer_bar_and_list_pages_agree() {
        f_window()
        window.gIsTisk = false
        window.isShowAllPreview = false
        window.f_loadMenu("qrc:/MenuForm_PIP.qml")
        tryVerify(function () { return window.publicForm.isPipForm && window.currentMenuForm !== null }, 3000)
        window.layerList = [0, 0, 0, 0, 2, 0]
        window.currentLayerIndex = UiprocEnum.E_LAYER_LAYERA
        window.isLayerClick = true
        window.mainformLayerBar.f_setRect(true, {"x": 500, "y": 300, "w": 640, "h": 360})
        f_move("right")
        compare(window.tlayerAX, 510, "right on the layer bar")
        f_move("up")
        compare(window.tlayerAY, 290, "up on the layer bar")
        window.f_loadMenu("qrc:/MenuForm_Setting_System.qml")
        var page = window.currentMenuForm
        compare(page.objectName, "MenuForm_Setting_System")
        f_move("right")
        compare(page.selRow, 1, "right on a list page")
        page.joystickLockUntil = 0
        f_move("up")
        compare(page.selRow, 0, "up on a list page")
    }
}
