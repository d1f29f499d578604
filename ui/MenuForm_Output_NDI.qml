import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/OutputLib.js" as OutputLib

// The NDI output: on/off, bit rate, key-frame interval and codec. A pick is
// stored for the next start; a running sender is not restarted.
FlatMenuForm {
    id: ndiForm
    objectName: "MenuForm_Output_NDI"

    property int bpsIndex: 0
    property int gopIndex: 0
    property int codecIndex: 0
    property alias ndiSwitch: ndiSwitch

    Component.onCompleted: {
        var stored = kvuiproc.uiprocOutput.getNDIPushStreamParams()
        ndiSwitch.checked = stored.state === true
        bpsIndex = OutputLib.choiceIndex(OutputLib.bitRates, Number(stored.bps))
        gopIndex = OutputLib.choiceIndex(OutputLib.gops, Number(stored.gop))
        codecIndex = OutputLib.choiceIndex(OutputLib.codecs, stored.isH265 === true)
        if (gIsTisk) {
            keyItemArray = [ndiRow, bpsRow, gopRow, codecRow]
            keyItemIndex = 0
            f_focusKeyItem()
        }
    }

    function f_params() {
        return {"gop": OutputLib.gops[gopIndex].value, "bps": OutputLib.bitRates[bpsIndex].value,
                "isH265": OutputLib.codecs[codecIndex].value}
    }

    function f_store() {
        var record = f_params()
        record.state = ndiSwitch.checked
        kvuiproc.uiprocOutput.setNDIPushStreamParams(record)
    }

    function f_switched(on) {
        if (on) {
            var start = f_params()
            start.name = OutputLib.ndiName(gIsTisk, devIP)
            kvuiproc.uiprocDealSdk.startNDIStreamPush(start)
        } else {
            kvuiproc.uiprocDealSdk.stopNDIStreamPush()
        }
        f_store()
    }

    function f_toggle() {
        ndiSwitch.isPressed = true
        ndiSwitch.checked = !ndiSwitch.checked
    }

    function f_names(table) {
        return table.map(function (c) { return qsTranslate("OutputLib", c.name) })
    }

    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (index < 0)
                return
            if (parentId === bpsRow && index < OutputLib.bitRates.length)
                ndiForm.bpsIndex = index
            else if (parentId === gopRow && index < OutputLib.gops.length)
                ndiForm.gopIndex = index
            else if (parentId === codecRow && index < OutputLib.codecs.length)
                ndiForm.codecIndex = index
            else
                return
            ndiForm.f_store()
        }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        // A sender that did not start leaves the switch off.
        function onSigStartNDIStreamPushFinish(working) {
            if (working || !ndiSwitch.checked)
                return
            ndiSwitch.checked = false
            ndiForm.f_store()
        }
    }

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

    Column {
        spacing: 10
        PublicOutputRow {
            id: ndiRow
            objectName: "ndiRow"
            number: 1
            text: qsTr("NDI")
            onClicked: ndiForm.f_toggle()
            FlatSwitch {
                id: ndiSwitch
                objectName: "ndiSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: {
                    if (!isPressed)
                        return
                    isPressed = false
                    ndiForm.f_switched(checked)
                }
            }
        }
        Row {
            spacing: 10
            FlatRectangle {
                width: 369
                height: 80
                radius: 10
                color: "#FF00B578"
                FlatText { anchors.centerIn: parent; text: qsTr("Main Stream") }
            }
            FlatRectangle {
                width: 369
                height: 80
                radius: 10
                color: "#FF303437"
                FlatText { anchors.centerIn: parent; text: qsTr("Sub Stream") }
            }
        }
        PublicOutputRow {
            id: bpsRow
            objectName: "ndiBitRateRow"
            number: 2
            text: qsTr("Bit Rate")
            valueText: qsTranslate("OutputLib", OutputLib.bitRates[ndiForm.bpsIndex].name)
            showArrow: true
            onClicked: cmbListView.f_init(bpsRow, qsTr("Bit Rate"), ndiForm.f_names(OutputLib.bitRates), ndiForm.bpsIndex)
        }
        PublicOutputRow {
            id: gopRow
            objectName: "ndiGopRow"
            number: 3
            text: qsTr("GOP")
            valueText: OutputLib.gops[ndiForm.gopIndex].name
            showArrow: true
            onClicked: cmbListView.f_init(gopRow, qsTr("GOP"), ndiForm.f_names(OutputLib.gops), ndiForm.gopIndex)
        }
        PublicOutputRow {
            id: codecRow
            objectName: "ndiCodecRow"
            number: 4
            text: qsTr("Compression Format")
            valueText: OutputLib.codecs[ndiForm.codecIndex].name
            showArrow: true
            onClicked: cmbListView.f_init(codecRow, qsTr("Compression Format"), ndiForm.f_names(OutputLib.codecs),
                                          ndiForm.codecIndex)
        }
    }
}
