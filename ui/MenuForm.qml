import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The main menu: eight tiles opening the menu pages. A press lightens a tile
// and the release opens its page; F1-F8 do the same for tiles 1-8.
FlatMenuForm {
    id: menuForm
    objectName: "MenuForm"

    readonly property var tiles: [
        {"name": qsTr("TRANSIT EFFECTS"), "page": "qrc:/MenuForm_Effect_Select.qml",
         "picture": "qrc:/pic/pic/mainform/menu_effect.png", "tint": publicColor.mainMenuEffectColor},
        {"name": qsTr("PIP"), "page": "qrc:/MenuForm_PIP.qml",
         "picture": "qrc:/pic/pic/mainform/menu_pip.png", "tint": publicColor.mainMenuPIPColor},
        {"name": qsTr("PTZ"), "page": "qrc:/MenuForm_PTZ.qml",
         "picture": "qrc:/pic/pic/mainform/menu_ptz.png", "tint": publicColor.mainMenuPTZColor},
        {"name": qsTr("SCENE"), "page": "qrc:/MenuForm_Scene.qml",
         "picture": "qrc:/pic/pic/mainform/menu_scene.png", "tint": publicColor.mainMenuViewColor},
        {"name": qsTr("CHROMA KEY"), "page": "qrc:/MenuForm_Cutout.qml",
         "picture": "qrc:/pic/pic/mainform/menu_chroma.png", "tint": publicColor.mainMenuChromaKeyColor},
        {"name": qsTr("AUDIO"), "page": "qrc:/MenuForm_Audio.qml",
         "picture": "qrc:/pic/pic/mainform/menu_audio.png", "tint": publicColor.mainMenuAudioColor},
        {"name": qsTr("OUTPUT"), "page": "qrc:/MenuForm_Output.qml",
         "picture": "qrc:/pic/pic/mainform/menu_output.png", "tint": publicColor.mainMenuOutputColor},
        {"name": qsTr("SETTING"), "page": "qrc:/MenuForm_Setting.qml",
         "picture": "qrc:/pic/pic/mainform/menu_setting.png", "tint": "#FFA0A0A4"}
    ]
    // The tile a press has lightened (-1 none).
    property int pressedTile: -1

    Component.onCompleted: {
        if (gIsTisk) {
            var items = []
            for (var i = 0; i < tileRepeater.count; ++i)
                items.push(tileRepeater.itemAt(i))
            keyItemArray = items.concat([gBtnHome, gBtnSource, gBtnSysSet])
            keyItemIndex = publicForm.menuFormSelIndex
            f_focusKeyItem()
        }
    }

    function f_openTile(index) {
        pressedTile = -1
        if (index === 1 && layerList[UiprocEnum.E_LAYER_BG] === 2) {
            messageBox.f_messageAutoCancelText(strTips, qsTr("Backgound layer can't layout!"))
            return
        }
        publicForm.menuFormSelIndex = index
        publicForm.menuFormSecondSelIndex = 0
        publicForm.menuFormThirdSelIndex = 0
        isMenuStart = true
        mainWindow.f_loadMenu(tiles[index].page)
        isMenuStart = false
    }

    function f_btnF_Clicked(key, type) {
        var index = key - UiprocEnum.E_KEY_F1
        if (type === 1)
            pressedTile = index
        else if (type === 2 && pressedTile === index)
            f_openTile(index)
    }

    // The Tisk knob moves one tile per event, stopping at the ends.
    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (!gIsTisk || keyItemArray.length === 0)
            return
        keyItemIndex = Math.max(0, Math.min(keyItemArray.length - 1, keyItemIndex + delta))
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    Grid {
        columns: 2
        columnSpacing: 22
        rowSpacing: 15
        Repeater {
            id: tileRepeater
            model: menuForm.tiles
            FlatRectangle {
                objectName: "menuTile" + (index + 1)
                width: 364
                height: 204
                radius: 10
                color: "#FF23292B"
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: "#1AFFFFFF"
                    visible: menuForm.pressedTile === index || touch.pressed
                }
                FlatText {
                    x: 18
                    y: 12
                    height: 40
                    text: index + 1
                    color: modelData.tint
                    font.pixelSize: 32
                }
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 34
                    height: 100
                    fillMode: Image.PreserveAspectFit
                    source: modelData.picture
                }
                FlatText {
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    width: parent.width
                    height: 50
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.name
                }
                MouseArea {
                    id: touch
                    anchors.fill: parent
                    onClicked: menuForm.f_openTile(index)
                }
                function f_dealItemClicked() {
                    menuForm.f_openTile(index)
                }
            }
        }
    }
}
