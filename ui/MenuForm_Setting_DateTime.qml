import QtQuick 2.15
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/SettingsLib.js" as SettingsLib

// Date and time: automatic setting, date, time, zone and the running time.
// Nothing about the clock changes while recording or streaming.
FlatMenuForm {
    id: form
    objectName: "MenuForm_Setting_DateTime"

    readonly property var zones: SettingsLib.zoneNames()
    property bool autoSync: false
    property int zoneIndex: 12
    property string dateText: ""
    property string timeText: ""
    property int uptimeSeconds: 0
    readonly property int zoneRow: 4

    Component.onCompleted: {
        autoSync = kvuiproc.uiprocSys.getSystemTimeAutoSync()
        zoneIndex = SettingsLib.zoneIndex(kvuiproc.uiprocSys.getTimezoneOffset())
        f_refreshClock()
        picker.parent = mainWindow.contentItem
    }

    function f_refreshClock() {
        var now = String(kvuiproc.uiprocSys.getSystemDateTime())
        dateText = now.substring(0, 10)
        timeText = now.substring(11, 19)
    }

    // False, with the box, while recording or streaming.
    function f_clockFree() {
        if (!recordCheck && !streamCheck)
            return true
        messageBox.f_messageOkText(qsTr("Tips"), qsTr("Please stop record or stream"))
        return false
    }

    function f_setAutoSync(on) {
        if (!f_clockFree()) {
            autoSwitch.checked = autoSync
            return
        }
        autoSync = on
        kvuiproc.uiprocSys.setSystemTimeAutoSync(on)
    }

    function f_openPicker(dateMode) {
        if (autoSync || !f_clockFree())
            return
        picker.f_open(dateMode, dateMode ? dateText : timeText)
    }

    function f_pickerAccepted(isDate, first, second, third) {
        if (!f_clockFree())
            return
        if (isDate)
            kvuiproc.uiprocSys.setSystemDate(first, second, third)
        else
            kvuiproc.uiprocSys.setSystemTime(first, second, third)
        f_refreshClock()
    }

    // Tisk: the knob walks rows 1-4 (row 1 alone while the clock sets
    // itself) and Enter acts on the row; the open picker has the knob.
    readonly property int knobRows: autoSync ? 1 : 4
    onKnobRowsChanged: currentPageIndex = Math.min(currentPageIndex, knobRows - 1)

    function f_knobStep(delta) {
        if (!gIsTisk || loaderMenu.item !== form)
            return
        if (picker.visible)
            picker.f_knobStep(delta)
        else
            currentPageIndex = Math.max(0, Math.min(knobRows - 1, currentPageIndex + delta))
    }
    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || type !== 2 || gIsFormChanging)
            return
        if (picker.visible) {
            picker.f_knobEnter()
            return
        }
        var row = currentPageIndex
        if (row === 0)
            f_setAutoSync(!autoSync)
        else if (row <= 2)
            f_openPicker(row === 1)
        else
            f_openZones()
    }
    function f_btnMenulicked(type) {
        if (gIsTisk && picker.visible && type === 2)
            picker.f_knobMenu()
    }

    function f_openZones() {
        if (!autoSync)
            cmbListView.f_init(zoneRow, qsTr("Time Zone"), zones, zoneIndex)
    }

    Connections {
        target: cmbListView
        function onCurSelIndexChanged(parentId, index) {
            if (parentId !== form.zoneRow)
                return
            form.zoneIndex = index
            kvuiproc.uiprocSys.setTimezone(index)
            form.f_refreshClock()
        }
    }
    Connections {
        target: kvuiproc.uiprocSys
        function onUpdateSystemWorkTime(seconds, clock) { form.uptimeSeconds = seconds }
    }

    Timer {
        objectName: "clockTimer"
        interval: 1000
        repeat: true
        running: true
        onTriggered: form.f_refreshClock()
    }

    FlatDateTime {
        id: picker
        objectName: "dateTimePicker"
        onAccepted: form.f_pickerAccepted(isDate, first, second, third)
    }

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: [
                {"name": QT_TR_NOOP("Set Automatically")}, {"name": QT_TR_NOOP("Date")}, {"name": QT_TR_NOOP("Time")},
                {"name": QT_TR_NOOP("Time Zone")}, {"name": QT_TR_NOOP("Working Hours")}
            ]
            FlatRectangle {
                objectName: "dateTimeRow" + (index + 1)
                readonly property bool locked: form.autoSync && index >= 1 && index <= 3
                property string valueText: [
                    "", form.dateText, form.timeText, form.zones[form.zoneIndex],
                    SettingsLib.uptimeText(form.uptimeSeconds)][index]
                width: parent.width
                height: 110
                radius: 10
                color: gIsTisk && form.currentPageIndex === index ? "#FF3A4044" : "#FF23292B"
                opacity: locked ? 0.4 : 1
                FlatText {
                    x: 24
                    width: 60
                    height: parent.height
                    text: index + 1
                    color: "#a0a0a4"
                }
                FlatText {
                    x: 100
                    width: 300
                    height: parent.height
                    horizontalAlignment: Text.AlignLeft
                    text: qsTr(modelData.name)
                }
                FlatText {
                    x: parent.width - 330
                    width: 300
                    height: parent.height
                    horizontalAlignment: Text.AlignRight
                    visible: index > 0
                    text: parent.valueText
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: index > 0 && !parent.locked
                    onClicked: {
                        if (index === 1 || index === 2)
                            form.f_openPicker(index === 1)
                        else if (index === 3)
                            form.f_openZones()
                    }
                }
            }
        }
    }

    FlatSwitch {
        id: autoSwitch
        objectName: "autoSyncSwitch"
        x: parent.width - 150
        y: 25
        checked: form.autoSync
        onClicked: form.f_setAutoSync(checked)
    }
}
