import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/OutputLib.js" as OutputLib

// Streaming: ON AIR, bit rate, orientation and up to four URLs out of the
// bound URL, the device's stream configuration and the last selection. The
// URL list builds only the rows in view, so a long configuration opens the
// page as fast as a short one.
FlatMenuForm {
    id: streamForm
    objectName: "MenuForm_Output_Stream"

    property int birateIndex: 0
    property int modeIndex: 0
    // {url, select, status}: status 2 connected.
    property var urlRows: []
    property string bindUrl: ""
    property alias onAirSwitch: onAirSwitch
    property int focusClearMs: 50

    Component.onCompleted: {
        f_readParams(true)
        bindUrl = kvuiproc.uiprocOutput.getStreamBindUrl()
        urlRows = OutputLib.mergeUrls(bindUrl, kvuiproc.uiprocSys.getStreamConfig(),
                                      kvuiproc.uiprocSys.getUseStreamConfig(true), function (a, b) {
                                          return kvuiproc.uiprocDealStream.isSameStreamUrl(a, b)
                                      })
        onAirSwitch.checked = kvuiproc.uiprocDealSdk.getStreamEnable()
        if (onAirSwitch.checked)
            kvuiproc.uiprocDealStream.getAllStreamStates()
        if (gIsTisk)
            knobListTimer.start()
    }

    Timer {
        id: knobListTimer
        interval: streamForm.focusClearMs
        onTriggered: {
            // URL rows stand in the knob list by their index (f_keyItem).
            var items = [onAirRow, bitRateRow, modeRow]
            for (var i = 0; i < streamForm.urlRows.length; ++i)
                items.push(i)
            keyItemArray = items.concat([gBtnSubHome, gBtnSubSysSet])
            keyItemIndex = 0
            f_focusKeyItem()
        }
    }

    // A URL row of the knob list is brought into view to take the focus.
    function f_keyItem(index) {
        var entry = keyItemArray[index]
        if (typeof entry !== "number")
            return entry
        urlList.positionViewAtIndex(entry, ListView.Contain)
        return urlList.itemAtIndex(entry)
    }

    function f_readParams(choices) {
        var params = kvuiproc.uiprocOutput.getSteamParam()
        gStreamBirate = Number(params.birate)
        if (choices) {
            if (gStreamBirate > 0)
                birateIndex = OutputLib.choiceIndex(OutputLib.bitRates, gStreamBirate)
            modeIndex = OutputLib.choiceIndex(OutputLib.modes, Number(params.rotation))
        }
    }

    function f_sendParams() {
        var kbps = OutputLib.bitRates[birateIndex].value
        var rotation = OutputLib.modes[modeIndex].value
        kvuiproc.uiprocDealSdk.setRtmpParams(0, 0, kbps, 1920, 1080, 60, 30, rotation, 0)
        kvuiproc.uiprocOutput.setSteamParam({"birate": kbps, "rotation": rotation})
    }

    function f_names(table) {
        return table.map(function (c) { return qsTranslate("OutputLib", c.name) })
    }

    function f_openBitRate() { cmbListView.f_init(bitRateRow, qsTr("Bit Rate"), f_names(OutputLib.bitRates), birateIndex) }
    function f_openMode() { cmbListView.f_init(modeRow, qsTr("Mode"), f_names(OutputLib.modes), modeIndex) }

    function f_urlClicked(index) {
        urlRows = OutputLib.toggleUrl(urlRows, index)
        streamList = OutputLib.selectedUrls(urlRows)
        kvuiproc.uiprocSys.setStreamUseConfig(streamList)
        kvuiproc.uiprocDealStream.setStreamUrlList(streamList)
    }

    function f_setOnAir(on) {
        windowKeys.f_StremBtnClick(on)
        f_readParams(false)
        if (on)
            kvuiproc.uiprocDealStream.getAllStreamStates()
    }

    function f_btnOnairClicked(type) {
        if (type === 1)
            f_toggleOnAir()
    }

    function f_toggleOnAir() {
        onAirSwitch.isPressed = true
        onAirSwitch.checked = !onAirSwitch.checked
    }

    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (parentId === bitRateRow && index >= 0 && index < OutputLib.bitRates.length)
                streamForm.birateIndex = index
            else if (parentId === modeRow && index >= 0 && index < OutputLib.modes.length)
                streamForm.modeIndex = index
            else
                return
            streamForm.f_sendParams()
        }
    }

    Connections {
        target: kvuiproc.uiprocDealStream
        function onSigUpdateStreamStates(count, state1, state2, state3, state4) {
            streamForm.urlRows = OutputLib.applyStates(streamForm.urlRows, count, [state1, state2, state3, state4])
        }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigRtmpParams(bps, rotation) {
            if (bps > 0)
                streamForm.birateIndex = OutputLib.choiceIndex(OutputLib.bitRates, bps)
            streamForm.modeIndex = OutputLib.choiceIndex(OutputLib.modes, rotation)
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
        if (gIsFormChanging || !keyItemObj)
            return
        if (type === 8 && !windowKeys.isLongPressRepeat && keyItemArray[keyItemIndex] === 0) {
            var info = kvuiproc.uiprocOutput.getStreamBindInfo()
            if (urlRows.length > 0 && urlRows[0].url === info.bindUrl)
                mainWindow.f_showQRCodeDialog([info.play_url])
        } else if (type === 2) {
            keyItemObj.f_dealItemClicked()
        }
    }

    Column {
        id: column
        spacing: 10
        PublicOutputRow {
            id: onAirRow
            objectName: "streamOnAirRow"
            number: 1
            text: qsTr("ON AIR")
            onClicked: streamForm.f_toggleOnAir()
            FlatSwitch {
                id: onAirSwitch
                objectName: "streamOnAirSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: {
                    if (!isPressed)
                        return
                    isPressed = false
                    streamForm.f_setOnAir(checked)
                }
            }
        }
        PublicOutputRow {
            id: bitRateRow
            objectName: "streamBitRateRow"
            number: 2
            text: qsTr("Bit Rate")
            valueText: qsTranslate("OutputLib", OutputLib.bitRates[streamForm.birateIndex].name)
            showArrow: true
            onClicked: streamForm.f_openBitRate()
        }
        PublicOutputRow {
            id: modeRow
            objectName: "streamModeRow"
            number: 3
            text: qsTr("Mode")
            valueText: qsTranslate("OutputLib", OutputLib.modes[streamForm.modeIndex].name)
            showArrow: true
            onClicked: streamForm.f_openMode()
        }
    }

    ListView {
        id: urlList
        objectName: "streamUrlList"
        y: column.height + column.spacing
        width: parent.width
        height: parent.height - y
        clip: true
        spacing: 10
        // A count: new rows of the same list (a tap, a state) keep the view where it is.
        model: streamForm.urlRows.length
        delegate: PublicOutputRow {
            readonly property var row: streamForm.urlRows[index]
            objectName: "streamUrlRow" + (index + 1)
            number: index + 4
            text: row.url
            marked: row.select
            readonly property string stateText: row.status === 2 ? qsTr("Success") : qsTr("Streaming....")
            valueText: streamCheck && row.select ? stateText : ""
            onClicked: streamForm.f_urlClicked(index)
            Rectangle {
                visible: streamCheck && row.select
                x: parent.width - 350
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                radius: 12
                color: row.status === 2 ? "#FF00B578" : "#FF999999"
            }
        }
    }
}
