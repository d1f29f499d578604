import QtQuick 2.15
import QtQuick.Window 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The front panel drawn as coloured regions, for working a desktop build
// without the panel: its acting buttons inject panel events, which come back
// to the window as the panel's own signals. The other buttons are labels.
Window {
    id: panel
    objectName: "VirtualKeyboard"
    width: 1200
    height: 800
    visible: true
    color: "#FF202225"
    title: "Virtual panel"

    property int textSize: 20
    // What the widgets read from the window they are shown in.
    readonly property bool gIsTisk: true
    readonly property string glfontFamily: "微软雅黑"
    property var keyboard: keyboardObject

    UiprocDealKeyBoard {
        id: keyboardObject
    }

    function f_key(key, type, a, b) {
        keyboard.testKeyBoard(key, type || 0, a || 0, b || 0)
    }

    component Region: Rectangle {
        property string title: ""
        color: "#FF2C3034"
        radius: 8
        Text {
            x: 8
            y: 4
            text: parent.title
            color: "#FFBEBEBE"
            font.pixelSize: panel.textSize
        }
    }

    component Key: FlatButton {
        width: 70
        height: 50
        hoverEnable: true
        butTextSize: panel.textSize
        showModel: 0
    }

    Row {
        x: 10
        y: 10
        spacing: 10

        // Left column: ZOOM and AUDIO.
        Column {
            spacing: 10
            Region {
                title: "ZOOM"
                width: 170
                height: 150
                Column {
                    x: 10
                    y: 36
                    spacing: 8
                    Key {
                        objectName: "keyZoomOut"
                        width: 150
                        butText: "OUT/+"
                        onPress: panel.f_key(UiprocEnum.E_KEY_ZOOM_OUT, 1)
                        onRelease: panel.f_key(UiprocEnum.E_KEY_ZOOM_OUT, 2)
                    }
                    Key {
                        objectName: "keyZoomIn"
                        width: 150
                        butText: "IN/-"
                        onPress: panel.f_key(UiprocEnum.E_KEY_ZOOM_IN, 1)
                        onRelease: panel.f_key(UiprocEnum.E_KEY_ZOOM_IN, 2)
                    }
                }
            }
            Region {
                title: "AUDIO"
                width: 170
                height: 610
            }
        }

        // Centre column: LCD, digits, layouts, preset and programme rows, joystick keys.
        Column {
            spacing: 10
            Region {
                title: "LCD"
                width: 620
                height: 120
            }
            Row {
                spacing: 2
                Repeater {
                    model: 10
                    Key {
                        objectName: "keyDigit" + (index + 1) % 10
                        width: 60
                        butText: String((index + 1) % 10)
                        onClick: panel.f_key(UiprocEnum.E_KEY_CUSTOM_1 + index)
                    }
                }
            }
            Region {
                title: ""
                width: 620
                height: 90
                Row {
                    x: 10
                    y: 10
                    spacing: 10
                    Repeater {
                        model: 6
                        Key {
                            objectName: "keyLayout" + index
                            showModel: 1
                            imagePath: "qrc:/pic/pic/keyboard/icon_" + (index + 1) + ".png"
                        }
                    }
                }
            }
            Repeater {
                model: ["PST", "PGM"]
                Row {
                    spacing: 6
                    Repeater {
                        model: 8
                        Key {
                            width: 70
                            butText: String(index + 1)
                        }
                    }
                }
            }
            Row {
                spacing: 6
                Repeater {
                    model: ["CUT", "AUTO", "PL", "PT", "PR", "PB", "Enter", "REC", "ONAIR"]
                    Key {
                        width: 64
                        butText: modelData
                        butTextSize: 16
                    }
                }
            }
        }

        // Right part: menu knob, audio row, T-bar.
        Column {
            spacing: 10
            Region {
                title: "MENU"
                width: 360
                height: 180
                Row {
                    x: 10
                    y: 40
                    spacing: 10
                    Key {
                        objectName: "keyKnobLeft"
                        width: 100
                        butText: "Left"
                        onClick: panel.f_key(UiprocEnum.E_KEY_MenuKnob, 1, 1, 1)
                    }
                    Key {
                        objectName: "keyKnobEnter"
                        width: 100
                        butText: "Enter"
                        onPress: panel.f_key(UiprocEnum.E_KEY_ENTER_TISK, 1)
                        onRelease: panel.f_key(UiprocEnum.E_KEY_ENTER_TISK, 2)
                    }
                    Key {
                        objectName: "keyKnobRight"
                        width: 100
                        butText: "Right"
                        onClick: panel.f_key(UiprocEnum.E_KEY_MenuKnob, 0, 1, 1)
                    }
                }
                Key {
                    objectName: "keyMenuBack"
                    x: 10
                    y: 110
                    width: 320
                    butText: "MENU/BACK"
                    onClick: panel.f_key(UiprocEnum.E_KEY_MENU)
                }
            }
            Grid {
                columns: 4
                spacing: 6
                Repeater {
                    model: ["0.5", "1", "MIX", "LR", "1.5", "2", "L/R", "LRB"]
                    Key {
                        objectName: "keyAudio" + index
                        width: 84
                        butText: modelData
                    }
                }
            }
            Region {
                title: "TBAR"
                width: 360
                height: 300
            }
        }
    }
}
