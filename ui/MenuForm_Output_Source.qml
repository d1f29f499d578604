import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The sources of one output (type 1 multiview, 0 programme) and its
// DVI/HDMI switch (mode output 1 - type; on is DVI).
FlatMenuForm {
    id: sourceForm
    objectName: "MenuForm_Output_Source"

    property int type: -1
    property int selSource: -1
    readonly property var rows: type === 1
                                ? [qsTr("Multi-View"), qsTr("Program"), qsTr("Test Pattern"), "HDMI1", "HDMI2", "HDMI3", "HDMI4"]
                                : (type === 0 ? [qsTr("Multi-view"), qsTr("Program"), qsTr("Test Pattern")] : [])
    property alias modeSwitch: modeSwitch

    Component.onCompleted: kvuiproc.uiprocOutput.getOutputLayer()

    function f_setType(newType) {
        type = newType
        selSource = -1
        kvuiproc.uiprocOutput.getDeOuptType(1 - type)
        if (gIsTisk) {
            var items = []
            for (var i = 0; i < rowRepeater.count; ++i)
                items.push(rowRepeater.itemAt(i))
            keyItemArray = items.concat([switchRow, gBtnSubHome, gBtnSubSysSet])
            keyItemIndex = 0
            f_focusKeyItem()
        }
    }

    function f_choose(source) {
        selSource = source
        kvuiproc.uiprocOutput.setOutputLayer(type, source)
    }

    function f_toggleMode() {
        modeSwitch.isPressed = true
        modeSwitch.checked = !modeSwitch.checked
    }

    Connections {
        target: kvuiproc.uiprocOutput
        function onUpdateOutputLayer(outType, index) {
            if (outType === sourceForm.type)
                sourceForm.selSource = index
        }
        function onUpdateDeOuptType(output, value) {
            if (sourceForm.type >= 0 && output === 1 - sourceForm.type)
                modeSwitch.checked = value === 1
        }
    }

    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (!gIsTisk || keyItemArray.length === 0)
            return
        keyItemIndex = Math.max(0, Math.min(keyItemArray.length - 1, keyItemIndex + delta))
        list.positionViewAtIndex(Math.min(keyItemIndex, rows.length), ListView.Contain)
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    Flickable {
        id: list
        objectName: "sourceList"
        anchors.fill: parent
        clip: true
        contentHeight: column.height
        function positionViewAtIndex(index, mode) {
            var y = index * 120
            if (y < contentY)
                contentY = y
            else if (y + 110 > contentY + height)
                contentY = y + 110 - height
        }
        Column {
            id: column
            spacing: 10
            Repeater {
                id: rowRepeater
                model: sourceForm.rows
                PublicOutputRow {
                    objectName: "sourceRow" + (index + 1)
                    number: index + 1
                    text: modelData
                    marked: sourceForm.selSource === index
                    onClicked: sourceForm.f_choose(index)
                }
            }
            PublicOutputRow {
                id: switchRow
                objectName: "sourceModeRow"
                number: sourceForm.rows.length + 1
                text: qsTr("DVI/HDMI")
                onClicked: sourceForm.f_toggleMode()
                FlatSwitch {
                    id: modeSwitch
                    objectName: "sourceModeSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: 30
                    anchors.verticalCenter: parent.verticalCenter
                    onCheckedChanged: {
                        if (!isPressed)
                            return
                        isPressed = false
                        kvuiproc.uiprocOutput.setDeOuptType(1 - sourceForm.type, checked ? 1 : 0)
                    }
                }
            }
        }
    }
}
