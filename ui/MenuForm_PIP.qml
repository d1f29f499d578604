import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The layout page of the edited layer: five preset positions, the
// full-frame toggle and the ways into scaling and cropping. Windows are in
// output pixels, so positions and the full frame follow the output size.
FlatMenuForm {
    id: form
    objectName: "MenuForm_PIP"

    readonly property var tiles: [
        {"pic": "pip_left_top"}, {"pic": "pip_right_top"}, {"pic": "pip_left_bottom"}, {"pic": "pip_right_bottom"},
        {"pic": "pip_center"}, {"pic": gIsTisk ? "pip_double" : "pip_replace"},
        {"pic": "pip_scale", "name": qsTr("SCALE")}, {"pic": "pip_crop", "name": qsTr("CROP")}
    ]
    // The edited layer: the last entry 2 of layerList, layer A by default.
    readonly property int editedLayer: {
        var edited = UiprocEnum.E_LAYER_LAYERA
        for (var i = 0; i < layerList.length; ++i)
            if (layerList[i] === 2)
                edited = i
        return edited
    }
    readonly property bool isAB: editedLayer === UiprocEnum.E_LAYER_LAYERA || editedLayer === UiprocEnum.E_LAYER_LAYERB
    // The window the full-frame toggle put aside (null: not full frame).
    property var savedWindow: null
    property int pipModel: 0
    property int pressedTile: -1

    maxPageCount: 8

    PublicLayerMap { id: layerMap }

    Component.onCompleted: if (gIsTisk) kvuiproc.uiprocSwitch.getPIPmodel()

    Connections {
        target: kvuiproc.uiprocSwitch
        function onUpdatePIPModel(model) { form.pipModel = model }
    }
    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateLayerInfo(record, layer) { if (gIsTisk) pipModelTimer.restart() }
    }
    Timer {
        id: pipModelTimer
        interval: 200
        onTriggered: kvuiproc.uiprocSwitch.getPIPmodel()
    }

    function f_enabled(tile) {
        if (editedLayer === UiprocEnum.E_LAYER_BG)
            return false
        if (!isAB && (tile === 5 || tile === 7))
            return false
        return true
    }

    function f_record() {
        var info = mLayerInfo
        if (editedLayer === UiprocEnum.E_LAYER_LOGO)
            return info.layerLogo
        if (editedLayer === UiprocEnum.E_LAYER_STILL)
            return info.layerStill
        var i = editedLayer === UiprocEnum.E_LAYER_LAYERB ? 1 : 0
        if (!info.layerPstArr[i])
            info.layerPstArr[i] = f_newLayerRecord()
        return info.layerPstArr[i]
    }

    // Stores the edited layer's record, sends it and redraws its rectangle.
    function f_apply(rec) {
        var info = mLayerInfo
        if (isAB) {
            var b = editedLayer === UiprocEnum.E_LAYER_LAYERB
            info.layerPstArr[b ? 1 : 0] = rec
            mLayerInfo = info
            kvuiproc.uiprocScene.setLayerParam(editedLayer, rec)
            var r = layerMap.f_recordToScreen(rec, layerMap.f_windowArea(mainWindow))
            if (b) {
                layerBX = tlayerBX = r.x; layerBY = tlayerBY = r.y; layerBW = tlayerBW = r.w; layerBH = tlayerBH = r.h
            } else {
                layerAX = tlayerAX = r.x; layerAY = tlayerAY = r.y; layerAW = tlayerAW = r.w; layerAH = tlayerAH = r.h
            }
        } else {
            kvuiproc.uiprocLogo.setMaterialPosX(editedLayer, rec.scaleX)
            kvuiproc.uiprocLogo.setMaterialPosY(editedLayer, rec.scaleY)
            mLayerInfo = info
        }
        recPreview.f_updateLayer(rec, true)
    }

    // Tiles 1-5: the window to a corner or the centre of the output.
    function f_position(tile) {
        var rec = f_record()
        var W = resolution_W, H = resolution_H
        var dx = Math.max(0, Math.floor(W - rec.scaleW)), dy = Math.max(0, Math.floor(H - rec.scaleH))
        var xy = [[0, 0], [dx, 0], [0, dy], [dx, dy], [Math.floor(dx / 2), Math.floor(dy / 2)]][tile]
        rec.scaleX = xy[0]
        rec.scaleY = xy[1]
        f_apply(rec)
    }

    // Tile 6: the whole output, then the window it had.
    function f_fullFrame() {
        var rec = f_record()
        if (savedWindow === null) {
            savedWindow = {"scaleX": rec.scaleX, "scaleY": rec.scaleY, "scaleW": rec.scaleW, "scaleH": rec.scaleH}
            rec.scaleX = 0
            rec.scaleY = 0
            rec.scaleW = resolution_W
            rec.scaleH = resolution_H
        } else {
            for (var f in savedWindow)
                rec[f] = savedWindow[f]
            savedWindow = null
        }
        f_apply(rec)
    }

    function f_openSetting(type) {
        mainWindow.f_loadMenu("qrc:/MenuForm_PIP_Setting.qml")
        var setting = loaderMenu.item
        if (setting && typeof setting.f_initType === "function")
            setting.f_initType(type)
    }

    function f_tileClicked(tile) {
        if (!f_enabled(tile))
            return
        if (tile === 6 || tile === 7) {
            f_openSetting(tile - 6)
        } else if (gIsTisk && isAB) {
            kvuiproc.uiprocSwitch.setPIPmodel(tile + 1)
        } else if (tile === 5) {
            f_fullFrame()
        } else {
            f_position(tile)
        }
    }

    function f_btnF_Clicked(key, type) {
        if (type === 1)
            mainformLayerBar.f_changeLayerSource(key - UiprocEnum.E_KEY_F1)
    }

    function f_knobMenuLeftClicked(value) { currentPageIndex = Math.max(0, currentPageIndex - 1) }
    function f_knobMenuRightClicked(value) { currentPageIndex = Math.min(7, currentPageIndex + 1) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (gIsTisk && type === 2 && !gIsFormChanging)
            f_tileClicked(currentPageIndex)
    }

    Grid {
        columns: 2
        columnSpacing: 22
        rowSpacing: 15
        Repeater {
            model: form.tiles
            FlatRectangle {
                id: tile
                readonly property bool usable: form.f_enabled(index)
                objectName: "pipTile" + (index + 1)
                width: 364
                height: 200
                radius: 10
                color: (gIsTisk ? form.currentPageIndex === index : touch.pressed && usable) ? publicColor.pipItemSelColor
                                                                                           : publicColor.pipItemColor
                FlatText { x: 18; y: 12; text: index + 1; font.pixelSize: 32 }
                Image {
                    objectName: "pipTilePicture" + (index + 1)
                    anchors.centerIn: parent
                    source: "qrc:/pic/pic/" + modelData.pic + (tile.usable ? "" : "_dis") + ".png"
                }
                Image {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 10
                    visible: gIsTisk && form.pipModel > 0 && form.pipModel === index + 1
                    source: "qrc:/pic/pic/menu_general_current.png"
                }
                FlatText {
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.name || ""
                }
                MouseArea {
                    id: touch
                    anchors.fill: parent
                    onReleased: if (containsMouse) form.f_tileClicked(index)
                }
            }
        }
    }
}
