import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The network page: wired or a phone's network, DHCP, and the static
// address, mask and gateway typed on the number keyboard in address mode.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_Network"

    // 0 wired, 1 mobile.
    property int netMode: 0
    property bool dhcpOn: false
    property string modeSuffix: qsTr("Cable")
    property var fieldTexts: ["192.168.0.100", "255.255.255.0", "192.168.0.1"]
    // The field being edited (-1 none) and its text before editing.
    property int editField: -1
    property string editBefore: ""
    readonly property bool fieldsEnabled: netMode === 0 && !dhcpOn
    readonly property var fieldNames: [QT_TR_NOOP("IP"), QT_TR_NOOP("Mask"), QT_TR_NOOP("GateWay")]

    Component.onCompleted: {
        kvuiproc.uiprocSys.getDeviceIp()
        kvuiproc.uiprocSys.getDeviceMac()
        kvuiproc.uiprocSys.getNetWorkDhcp()
        netMode = kvuiproc.uiprocSys.getNetSwitch() ? 0 : 1
        modeSuffix = netMode === 0 ? qsTr("Cable") : qsTr("Mobile")
    }

    function f_setMode(mode) {
        netMode = mode
        modeSuffix = mode === 0 ? qsTr("Cable") : qsTr("Mobile")
        kvuiproc.uiprocSys.setNetSwitch(mode === 0)
        rereadTimer.interval = 8000
        rereadTimer.restart()
    }

    function f_dhcpToggled(on) {
        dhcpOn = on
        if (netMode === 0)
            dhcpTimer.restart()
    }

    function f_editField(index) {
        if (!fieldsEnabled)
            return
        editField = index
        editBefore = fieldTexts[index]
        keyboard.ipText = fieldTexts[index]
        keyboard.visible = true
    }

    function f_setField(index, text) {
        var texts = fieldTexts.slice()
        texts[index] = text
        fieldTexts = texts
    }

    function f_save() {
        if (editField < 0)
            return
        f_setField(editField, keyboard.ipText)
        editField = -1
        keyboard.visible = false
        if (netMode === 0)
            saveTimer.restart()
    }

    function f_close() {
        if (editField >= 0)
            f_setField(editField, editBefore)
        editField = -1
        keyboard.visible = false
    }

    // Tisk: the knob walks the rows (mode; DHCP; address, mask, gateway while
    // DHCP is off; the mode alone on a phone's network). Enter toggles the
    // mode or DHCP, or opens that field's address widget, whose own Enter
    // takes the typed address into the field and saves it.
    readonly property int knobRows: netMode === 1 ? 1 : dhcpOn ? 2 : 5
    onKnobRowsChanged: currentPageIndex = Math.min(currentPageIndex, knobRows - 1)

    function f_knobStep(delta) {
        if (!gIsTisk || loaderMenu.item !== form || ipWidget.visible)
            return
        currentPageIndex = Math.max(0, Math.min(knobRows - 1, currentPageIndex + delta))
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        if (ipWidget.visible) {
            ipWidget.f_enter()
            return
        }
        var row = currentPageIndex
        if (row === 0) {
            f_setMode(1 - netMode)
        } else if (row === 1) {
            f_dhcpToggled(!dhcpOn)
        } else if (fieldsEnabled) {
            editField = row - 2
            editBefore = fieldTexts[editField]
            ipWidget.strIP = editBefore
            ipWidget.visible = true
            ipWidget.f_enter()
        }
    }
    function f_btnCustomClicked(key, type) {
        if (ipWidget.visible)
            ipWidget.f_btnCustomClicked(key, type)
    }

    function f_widgetEntered() {
        f_setField(editField, ipWidget.strIP)
        editField = -1
        ipWidget.visible = false
        if (netMode === 0)
            saveTimer.restart()
    }

    Timer {
        id: saveTimer
        interval: 300
        onTriggered: {
            kvuiproc.uiprocSys.setNetWork(form.fieldTexts[0], form.fieldTexts[1], form.fieldTexts[2], form.dhcpOn)
            devIP = form.fieldTexts[0]
            kvuiproc.uiprocSys.setDeviceBaseInfoByKey("EthernetIP", form.fieldTexts[0])
            rereadTimer.interval = 6000
            rereadTimer.restart()
        }
    }
    Timer {
        id: dhcpTimer
        interval: 300
        onTriggered: {
            kvuiproc.uiprocSys.setDhcpChanged(form.dhcpOn)
            rereadTimer.interval = 6000
            rereadTimer.restart()
        }
    }
    Timer {
        id: rereadTimer
        interval: 6000
        onTriggered: kvuiproc.uiprocSys.getDeviceIp()
    }

    Connections {
        target: kvuiproc.uiprocSys
        // A read-back does not overwrite an edit: one being typed, or one
        // saved and about to be sent (the read-back then reports the old
        // address, and the save would send it).
        function onShowIpAddress(ip, mask, gateway, type) {
            if (keyboard.visible || ipWidget.visible || saveTimer.running)
                return
            form.fieldTexts = [ip, mask, gateway]
            form.modeSuffix = type === 1 ? qsTr("Cable") : (type === 2 ? qsTr("Mobile") : "")
        }
        function onShowDhcp(on) { form.dhcpOn = on }
        function onUpdateMac(mac) { devMac = mac }
    }

    // A tap beside the keyboard closes it as "Close" does.
    MouseArea {
        anchors.fill: parent
        enabled: keyboard.visible
        onClicked: form.f_close()
    }

    Column {
        width: parent.width
        spacing: 10
        FlatRectangle {
            width: parent.width
            height: 110
            radius: 10
            color: gIsTisk && form.currentPageIndex === 0 ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 24; width: 60; height: parent.height; text: "1"; color: "#a0a0a4" }
            FlatText {
                x: 100; width: 260; height: parent.height
                horizontalAlignment: Text.AlignLeft
                text: qsTr("Network Mode")
            }
            Row {
                x: parent.width - 330
                y: 20
                spacing: 10
                Repeater {
                    model: [QT_TR_NOOP("Cable"), QT_TR_NOOP("Mobile")]
                    FlatButton {
                        objectName: "netModeButton" + index
                        width: 150
                        height: 70
                        butText: qsTr(modelData)
                        backColor: form.netMode === index ? "#FF00B578" : "#FF303437"
                        onClick: form.f_setMode(index)
                    }
                }
            }
        }
        FlatRectangle {
            objectName: "dhcpRow"
            visible: form.netMode === 0
            width: parent.width
            height: 110
            radius: 10
            color: gIsTisk && form.currentPageIndex === 1 ? "#FF3A4044" : "#FF23292B"
            FlatText { x: 24; width: 60; height: parent.height; text: "2"; color: "#a0a0a4" }
            FlatText {
                x: 100; width: 260; height: parent.height
                horizontalAlignment: Text.AlignLeft
                text: "DHCP"
            }
            FlatSwitch {
                objectName: "dhcpSwitch"
                x: parent.width - 150
                y: 25
                checked: form.dhcpOn
                onClicked: form.f_dhcpToggled(checked)
            }
        }
        Repeater {
            model: 4
            FlatRectangle {
                objectName: "netRow" + (index + 1)
                readonly property bool isMac: index === 3
                width: parent.width
                height: 110
                radius: 10
                color: gIsTisk && form.currentPageIndex === index + 2 ? "#FF3A4044" : "#FF23292B"
                opacity: isMac || form.fieldsEnabled ? 1 : 0.4
                FlatText {
                    x: 24; width: 60; height: parent.height
                    text: index + (form.netMode === 0 ? 3 : 2)
                    color: "#a0a0a4"
                }
                FlatText {
                    x: 100; width: 260; height: parent.height
                    horizontalAlignment: Text.AlignLeft
                    text: isMac ? "MAC" : (index === 0 ? qsTr("IP") + "- " + form.modeSuffix : qsTr(form.fieldNames[index]))
                }
                FlatText {
                    objectName: "netValue" + (index + 1)
                    x: parent.width - 330; width: 300; height: parent.height
                    horizontalAlignment: Text.AlignRight
                    text: isMac ? devMac : form.fieldTexts[index]
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !isMac && form.fieldsEnabled
                    onClicked: form.f_editField(index)
                }
            }
        }
    }

    FlatTextFieldIpAddress {
        id: ipWidget
        objectName: "netAddressWidget"
        visible: false
        x: parent.width - 620
        y: 240 + Math.max(0, form.editField) * 120 + 15
        z: 10
        onSigEnterClicked: form.f_widgetEntered()
    }

    KeyboardNumber {
        id: keyboard
        objectName: "netKeyboard"
        visible: false
        isIPSet: true
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height
        z: 10
        onClickSaved: form.f_save()
        onClickClosed: form.f_close()
    }
}
