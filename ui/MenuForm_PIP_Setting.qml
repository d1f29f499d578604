import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The layer window page: size, position and zoom of the edited layer on the
// output (scale list) and the part of its source it shows (crop list). The
// crop window always stays inside the source, by whatever input it changes.
// Another edited layer while the page is open brings its own values: the
// rows never carry one layer's window into another's record.
FlatMenuForm {
    id: form
    objectName: "MenuForm_PIP_Setting"

    readonly property int editedLayer: {
        var edited = UiprocEnum.E_LAYER_LAYERA
        for (var i = 0; i < layerList.length; ++i)
            if (layerList[i] === 2)
                edited = i
        return edited
    }
    readonly property bool isAB: editedLayer === UiprocEnum.E_LAYER_LAYERA || editedLayer === UiprocEnum.E_LAYER_LAYERB
    readonly property int abLayer: layerList[UiprocEnum.E_LAYER_LAYERB] === 2 ? UiprocEnum.E_LAYER_LAYERB
                                                                             : UiprocEnum.E_LAYER_LAYERA
    // 0 scale list, 1 crop list.
    property int listType: 0
    property int outW: 1920
    property int outH: 1080
    property int srcW: 1920
    property int srcH: 1080
    // Values: scale [Width, Height, H Pos, V Pos, Zoom], crop [Width, Height, H Pos, V Pos].
    property var scale: [1920, 1080, 1920, 1080, 1080]
    property var crop: [1920, 1080, 1920, 1080]
    property int selectedRow: 0
    property int sliderRow: -1  // Tisk: the row the knob moves
    property int repeatRow: -1
    property int repeatDelta: 0
    property int zoomStep: 1
    property bool zoomUp: true

    // The rows of the shown list: name, min, max, type (0 slider, 1 zoom, 2 reset).
    readonly property var rows: {
        if (listType === 1)
            return [{"name": qsTr("Width"), "min": 10, "max": srcW, "type": 0},
                    {"name": qsTr("Height"), "min": 10, "max": srcH, "type": 0},
                    {"name": qsTr("H Pos"), "min": 0, "max": srcW, "type": 0},
                    {"name": qsTr("V Pos"), "min": 0, "max": srcH, "type": 0},
                    {"name": qsTr("Zoom"), "min": 0, "max": 1080, "type": 2}]
        if (!isAB)
            return [{"name": qsTr("H Pos"), "min": 0, "max": Math.max(0, outW - f_record().scaleW), "type": 0},
                    {"name": qsTr("V Pos"), "min": 0, "max": Math.max(0, outH - f_record().scaleH), "type": 0}]
        return [{"name": qsTr("Width"), "min": 0, "max": outW, "type": 0},
                {"name": qsTr("Height"), "min": 0, "max": outH, "type": 0},
                {"name": qsTr("H Pos"), "min": 0, "max": outW, "type": 0},
                {"name": qsTr("V Pos"), "min": 0, "max": outH, "type": 0},
                {"name": qsTr("Zoom"), "min": 0, "max": outH, "type": 1},
                {"name": qsTr("Zoom"), "min": 0, "max": 1080, "type": 2}]
    }

    PublicLayerMap { id: layerMap }

    Component.onCompleted: {
        outW = resolution_W
        outH = resolution_H
        shownLayer = editedLayer
        if (isAB) {
            kvuiproc.uiprocInput.getInputCardInfo()
            kvuiproc.uiprocOutput.getOutputFormat()
        }
        f_loadLayer()
    }

    // The edited layer's values: at once the window's copy of its record,
    // then, for layers A and B, the device's answer.
    function f_loadLayer() {
        var rec = f_record()
        if (isAB) {
            f_takeRecord(rec)
            f_askLayer()
        } else {
            scale = [rec.scaleW, rec.scaleH, rec.scaleX, rec.scaleY, rec.scaleH]
        }
    }

    // A change of the layers: the device is asked again; another edited
    // layer brings its own rows (a logo or overlay has the scale list only).
    property int shownLayer: -1
    Connections {
        target: mainWindow
        function onLayerListChanged() { form.f_layersChanged() }
    }
    function f_layersChanged() {
        if (editedLayer === shownLayer) {
            if (isAB)
                f_askLayer()
            return
        }
        shownLayer = editedLayer
        arrowRepeat.stop()
        repeatRow = -1
        zoomSend.stop()
        knobSend.stop()
        sliderRow = -1
        if (!isAB)
            listType = 0
        selectedRow = Math.min(selectedRow, rows.length - 1)
        f_loadLayer()
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onUpdateLayerInfo(record, layer) {
            if (form.isAB && (layer === 1) === (form.abLayer === UiprocEnum.E_LAYER_LAYERB))
                form.f_takeRecord(record)
        }
        // The device took a window: show what it holds now.
        function onUpdateSetParaFinish(index) {
            if (form.isAB)
                form.f_askLayer()
        }
    }
    Connections {
        target: kvuiproc.uiprocSwitch
        function onUpdateSetPIPModelFinish(model) {
            if (form.isAB)
                form.f_askLayer()
        }
    }
    Connections {
        target: kvuiproc.uiprocOutput
        function onUpdateOutFormat(formatstr, devicSend) {
            var size = publicFunc.f_parseOutputFormat(formatstr)
            if (size) {
                form.outW = size.width
                form.outH = size.height
            }
        }
    }
    Connections {
        target: kvuiproc.uiprocInput
        function onUpdateInputFormat(formatstr, port) {
            var size = publicFunc.f_parseOutputFormat(formatstr)
            if (size) {
                form.srcW = size.width
                form.srcH = size.height
            }
        }
    }

    function f_initType(type) {
        listType = type
        selectedRow = 0
        sliderRow = -1
    }

    function f_askLayer() {
        kvuiproc.uiprocScene.getLayerParam(abLayer)
        kvuiproc.uiprocInput.getInputFormat(abLayer === UiprocEnum.E_LAYER_LAYERB ? layerPstB : layerPstA)
    }

    function f_record() {
        var info = mLayerInfo
        if (editedLayer === UiprocEnum.E_LAYER_LOGO)
            return info.layerLogo
        if (editedLayer === UiprocEnum.E_LAYER_STILL)
            return info.layerStill
        return info.layerPstArr[abLayer === UiprocEnum.E_LAYER_LAYERB ? 1 : 0] || f_newLayerRecord()
    }

    function f_takeRecord(r) {
        var n = function (k) { return parseInt(r[k], 10) || 0 }
        scale = [n("scaleW"), n("scaleH"), n("scaleX"), n("scaleY"), n("scaleH")]
        crop = [n("cropW"), n("cropH"), n("cropX"), n("cropY")]
    }

    // The value a row may take: its bounds, and for crop rows the source.
    function f_limit(row, v) {
        var r = rows[row]
        v = Math.max(r.min, Math.min(r.max, Math.round(v)))
        if (listType === 1) {
            var partner = [2, 3, 0, 1][row]
            v = Math.min(v, Math.max(r.min, r.max - crop[partner]))
        }
        return v
    }

    // 0 for the reset row, which has no value.
    function f_value(row) {
        var v = listType === 1 ? crop[row] : isAB ? scale[row] : scale[row + 2]
        return v === undefined ? 0 : v
    }

    // Stores a row's value; the zoom row sizes a window of the output's proportions.
    function f_setValue(row, v) {
        v = f_limit(row, v)
        if (listType === 1) {
            var c = crop.slice()
            c[row] = v
            crop = c
            return
        }
        var s = scale.slice()
        if (!isAB) {
            s[row + 2] = v
        } else if (rows[row].type === 1) {
            s[4] = v
            s[0] = Math.round(v * outW / outH)
            s[1] = v
        } else {
            s[row] = v
        }
        scale = s
    }

    function f_send() {
        var info = mLayerInfo
        if (!isAB) {
            var rec = f_record()
            rec.scaleX = scale[2]
            rec.scaleY = scale[3]
            kvuiproc.uiprocLogo.setMaterialPosX(editedLayer, rec.scaleX)
            kvuiproc.uiprocLogo.setMaterialPosY(editedLayer, rec.scaleY)
            mLayerInfo = info
            recPreview.f_updateLayer(rec, true)
            return
        }
        var b = abLayer === UiprocEnum.E_LAYER_LAYERB
        var r = f_record()
        r.scaleW = scale[0]; r.scaleH = scale[1]; r.scaleX = scale[2]; r.scaleY = scale[3]
        r.cropW = crop[0]; r.cropH = crop[1]; r.cropX = crop[2]; r.cropY = crop[3]
        info.layerPstArr[b ? 1 : 0] = r
        mLayerInfo = info
        kvuiproc.uiprocScene.setLayerParam(abLayer, r)
        var s = layerMap.f_recordToScreen(r, layerMap.f_windowArea(mainWindow))
        if (b) {
            layerBX = tlayerBX = s.x; layerBY = tlayerBY = s.y; layerBW = tlayerBW = s.w; layerBH = tlayerBH = s.h
        } else {
            layerAX = tlayerAX = s.x; layerAY = tlayerAY = s.y; layerAW = tlayerAW = s.w; layerAH = tlayerAH = s.h
        }
        recPreview.f_updateLayer(r, true)
    }

    function f_apply(row, v) {
        f_setValue(row, v)
        f_send()
    }

    function f_reset() {
        if (listType === 1)
            crop = [srcW, srcH, 0, 0]
        else
            scale = [outW, outH, 0, 0, outH]
        f_send()
    }

    // Arrows: a step at once, then every 100 ms after 300 ms; sent on release.
    function f_arrowPress(row, delta) {
        repeatRow = row
        repeatDelta = delta
        f_setValue(row, f_value(row) + delta)
        arrowRepeat.interval = 300
        arrowRepeat.restart()
    }
    function f_arrowRelease() {
        if (repeatRow < 0)
            return
        arrowRepeat.stop()
        repeatRow = -1
        f_send()
    }
    Timer {
        id: arrowRepeat
        repeat: true
        onTriggered: {
            interval = 100
            form.f_setValue(form.repeatRow, form.f_value(form.repeatRow) + form.repeatDelta)
        }
    }

    // ZOOM keys on the selected row: the step grows with each held report.
    function f_zoom(up, type) {
        if (gIsTisk || rows[selectedRow].type === 2)
            return
        if (type === 1) {
            zoomUp = up
            zoomSend.stop()
        } else if (type === 4 || type === 8 || type === 16) {
            zoomStep += type === 4 ? 5 : (type === 8 ? 10 : 20)
        } else {
            if (type === 2)
                zoomSend.restart()
            return
        }
        f_setValue(selectedRow, f_value(selectedRow) + (up ? zoomStep : -zoomStep))
    }
    function f_btnZOOM_OUT_Clicked(type) { f_zoom(true, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoom(false, type) }
    Timer {
        id: zoomSend
        interval: 300
        onTriggered: {
            form.zoomStep = 1
            form.f_send()
        }
    }

    // Joystick (not Tisk): previous or next row.
    function f_btn_Bar_XY_Clicked(type, x, y) {
        var step = gIsTisk ? 0 : f_joystickRowStep(type, x, y)
        if (step !== 0)
            selectedRow = Math.max(0, Math.min(rows.length - 1, selectedRow + step))
    }

    function f_btnF_Clicked(key, type) {
        if (type !== 1)
            return
        var n = key - UiprocEnum.E_KEY_F1
        if (n <= 1 && isAB)
            f_initType(n)
        else if (n >= 2)
            selectedRow = Math.min(rows.length - 1, n - 2)
    }

    // Tisk: the knob moves the focus over the rows; a push puts the focused
    // row in slider mode (the knob then moves its slider) or takes it out,
    // and on the last row of layers A/B resets.
    function f_knobStep(up, value) {
        if (!gIsTisk || loaderMenu.item !== form)
            return
        if (sliderRow < 0) {
            selectedRow = Math.max(0, Math.min(rows.length - 1, selectedRow + (up ? 1 : -1)))
            return
        }
        var n = value > 3 ? value * 10 : value
        f_setValue(sliderRow, f_value(sliderRow) + (up ? n : -n))
        knobSend.restart()
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(false, value) }
    function f_knobMenuRightClicked(value) { f_knobStep(true, value) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        if (knobSend.running) {
            knobSend.stop()
            f_send()
        }
        if (rows[selectedRow].type === 2)
            f_reset()
        else
            sliderRow = sliderRow === selectedRow ? -1 : selectedRow
    }
    Timer {
        id: knobSend
        interval: 300
        onTriggered: form.f_send()
    }

    Column {
        spacing: 12
        Repeater {
            model: form.rows
            FlatRectangle {
                objectName: "settingRow" + index
                width: 748
                height: 110
                radius: 10
                color: gIsTisk && form.sliderRow === index ? "#FF845ACB"
                                                           : form.selectedRow === index ? "#FF3A4044" : "#FF23292B"
                FlatText { x: 20; y: 8; text: index + 1; font.pixelSize: 24; color: publicColor.mainMenuPIPColor }
                FlatText { x: 60; width: 160; height: parent.height; text: modelData.name }
                FlatButton {
                    visible: modelData.type === 2
                    objectName: modelData.type === 2 ? "resetButton" : ""
                    x: 240
                    y: 20
                    width: 480
                    height: 70
                    butText: qsTr("Reset")
                    onClick: form.f_reset()
                }
                FlatButton {
                    visible: modelData.type !== 2
                    objectName: "down" + index
                    x: 225
                    y: 28
                    width: 50
                    height: 50
                    butText: "<"
                    onPress: form.f_arrowPress(index, -1)
                    onRelease: form.f_arrowRelease()
                }
                FlatSlider {
                    visible: modelData.type !== 2
                    objectName: "slider" + index
                    x: 290
                    width: 270
                    anchors.verticalCenter: parent.verticalCenter
                    minimumValue: modelData.min
                    maximumValue: Math.max(modelData.min, modelData.max)
                    stepSize: 1
                    value: form.f_value(index)
                    onValueChanged: if (pressed && form.f_limit(index, value) !== value) value = form.f_limit(index, value)
                    onPressedChanged: {
                        if (pressed)
                            form.selectedRow = index
                        else
                            form.f_apply(index, value)
                    }
                }
                FlatButton {
                    visible: modelData.type !== 2
                    objectName: "up" + index
                    x: 575
                    y: 28
                    width: 50
                    height: 50
                    butText: ">"
                    onPress: form.f_arrowPress(index, 1)
                    onRelease: form.f_arrowRelease()
                }
                FlatNumberField {
                    objectName: "value" + index
                    visible: modelData.type !== 2
                    x: 635
                    width: 105
                    height: parent.height
                    readOnly: modelData.type !== 0
                    maximum: modelData.max
                    value: form.f_value(index)
                    shownText: modelData.type === 1 ? Math.round(value * form.outW / form.outH) + "*" + value
                                                    : String(value)
                    onEntered: form.f_apply(index, value)
                }
            }
        }
    }
}
