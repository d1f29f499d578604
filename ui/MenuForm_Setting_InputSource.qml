import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The input source page: HDMI or SDI for inputs 1-4 (builds with SDI), and
// what input 5 carries: NDI, a USB camera, a media file or a web page keyed
// over the programme.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_InputSource"

    readonly property bool noSdi: gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI
    readonly property var input5Names: ["NDI", "UVC", "MEDIA", "HTML OVERLAY"]
    // The codes the chooser offers for input 5, in its order.
    readonly property var input5Codes: noSdi ? [1, 2, 3] : (gIsTisk ? [0, 1] : [0, 1, 2, 3])
    readonly property int codeMedia: 2
    readonly property int codeOverlay: 3
    property var currentInputIndexArry: [0, 0, 0, 0, 0]
    // The message offered 200 ms after NDI or MEDIA (0 none).
    property int pendingMessage: 0

    maxPageCount: 5

    PublicLayerMap { id: layerMap }

    Component.onCompleted: {
        if (!noSdi)
            kvuiproc.uiprocInput.getInputSource()
        f_setEntry(4, kvuiproc.uiprocInput.getInput5Source())
    }

    Connections {
        target: kvuiproc.uiprocInput
        function onSigUpdateInputSource(input, source) {
            if (input >= 0 && input < 4)
                form.f_setEntry(input, form.noSdi ? 0 : (source === 1 ? 1 : 0))
        }
    }
    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (parentId >= 1 && parentId <= 5)
                form.f_chosen(parentId - 1, index)
        }
    }
    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id === messageBox.no_show_material_ndi)
                publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_NDI)
            else if (id === messageBox.no_show_material_meida)
                publicForm.f_loadMaterialForm(UiprocEnum.E_SIGNAL_VIDEO1)
        }
    }

    function f_setEntry(row, value) {
        var list = currentInputIndexArry.slice()
        list[row] = value
        currentInputIndexArry = list
    }

    function f_rowText(row) {
        if (row < 4)
            return (currentInputIndexArry[row] === 1 ? "SDI " : "HDMI ") + (row + 1)
        return input5Names[currentInputIndexArry[4]] || ""
    }

    function f_rowOpens(row) {
        if (row < 4)
            return !noSdi
        return !(gIsTisk && noSdi)
    }

    function f_openRow(row) {
        if (!f_rowOpens(row))
            return
        var title = "IN " + (row + 1)
        if (row < 4) {
            cmbListView.f_init(row + 1, title, ["HDMI " + (row + 1), "SDI " + (row + 1)], currentInputIndexArry[row])
        } else {
            var names = input5Codes.map(function (c) { return input5Names[c] })
            cmbListView.f_init(5, title, names, Math.max(0, input5Codes.indexOf(currentInputIndexArry[4])))
        }
    }

    function f_chosen(row, index) {
        if (row < 4) {
            kvuiproc.uiprocInput.setInputSource(row, index)
            f_setEntry(row, index)
            return
        }
        var code = input5Codes[index]
        if (code === undefined)
            return
        if (code !== codeMedia)
            kvuiproc.uiprocVideo.setPlayState(0x00)
        kvuiproc.uiprocInput.saveInput5Source(code)
        kvuiproc.uiprocDealSdk.changeInput5Source(code)
        if (code === codeOverlay)
            f_overlayOn()
        else
            kvuiproc.uiprocScene.setDSKOnOff(false)
        f_setEntry(4, code)
        pendingMessage = code === 0 ? messageBox.no_show_material_ndi
                       : (code === codeMedia ? messageBox.no_show_material_meida : 0)
        if (pendingMessage !== 0)
            messageTimer.restart()
    }

    // The web page keyed over the whole programme: green key on, layers A
    // and B on, layer B the whole output showing input 5.
    function f_overlayOn() {
        kvuiproc.uiprocScene.setDskPara("1-3-0-0-1232-0-560-0-200-0")
        kvuiproc.uiprocSwitch.setPIPmodel(18)
        var info = mLayerInfo
        var rec = info.layerPstArr[1] || f_newLayerRecord()
        rec.scaleX = 0
        rec.scaleY = 0
        rec.scaleW = resolution_W
        rec.scaleH = resolution_H
        info.layerPstArr[1] = rec
        mLayerInfo = info
        kvuiproc.uiprocScene.setLayerParam(UiprocEnum.E_LAYER_LAYERB, rec)
        var r = layerMap.f_recordToScreen(rec, layerMap.f_windowArea(mainWindow))
        layerBX = tlayerBX = r.x; layerBY = tlayerBY = r.y; layerBW = tlayerBW = r.w; layerBH = tlayerBH = r.h
        kvuiproc.uiprocSwitch.setPstInputInfo(1, 4)
        readBackTimer.restart()
    }

    Timer {
        id: readBackTimer
        objectName: "readBackTimer"
        interval: 1000
        onTriggered: {
            kvuiproc.uiprocSwitch.getPIPmodel()
            kvuiproc.uiprocScene.getAllPstLayerParam()
        }
    }
    Timer {
        id: messageTimer
        interval: 200
        onTriggered: messageBox.f_messageText(form.pendingMessage, qsTr("Tips"), qsTr("Goto MediaForm?"))
    }

    function f_knobMenuLeftClicked(value) { currentPageIndex = Math.max(0, currentPageIndex - 1) }
    function f_knobMenuRightClicked(value) { currentPageIndex = Math.min(4, currentPageIndex + 1) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (gIsTisk && type === 2 && !gIsFormChanging)
            f_openRow(currentPageIndex)
    }

    Column {
        spacing: 15
        Repeater {
            model: 5
            FlatRectangle {
                objectName: "sourceRow" + (index + 1)
                width: 748
                height: 120
                radius: 10
                color: gIsTisk && form.currentPageIndex === index ? "#FF3A4044" : "#FF23292B"
                FlatText { x: 20; y: 8; text: index + 1; font.pixelSize: 24; color: publicColor.outputItemSelColor }
                FlatText { x: 60; height: parent.height; text: "IN " + (index + 1) }
                FlatText {
                    objectName: "sourceText" + (index + 1)
                    x: 380
                    width: 300
                    height: parent.height
                    horizontalAlignment: Text.AlignRight
                    text: form.f_rowText(index)
                }
                FlatText {
                    x: 700
                    height: parent.height
                    visible: form.f_rowOpens(index)
                    text: ">"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: form.f_openRow(index)
                }
            }
        }
    }
}
