import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/OutputLib.js" as OutputLib

// The output resolution: the device's format marked; a touch sets another.
FlatMenuForm {
    id: resolutionForm
    objectName: "MenuForm_Output_Resolution"

    readonly property var formats: OutputLib.resolutions
    property int selIndex: -1

    Component.onCompleted: {
        kvuiproc.uiprocOutput.getOutputFormat()
        if (gIsTisk) {
            var items = []
            for (var i = 0; i < rowRepeater.count; ++i)
                items.push(rowRepeater.itemAt(i))
            keyItemArray = items.concat([gBtnSubHome, gBtnSubSysSet])
            keyItemIndex = 0
            f_focusKeyItem()
        }
    }

    // Sets the window's output size from a format text; false (size kept)
    // when the text is no "WxH@rate".
    function f_applySize(format) {
        var size = publicFunc.f_parseOutputFormat(format)
        if (size === null)
            return false
        resolution_W = size.width
        resolution_H = size.height
        publicFunc.f_updateUIResolution()
        return true
    }

    function f_updateOutFormat(format) {
        selIndex = formats.indexOf(String(format))
        f_applySize(format)
    }

    function f_choose(index) {
        if (index < 0 || index >= formats.length)
            return
        selIndex = index
        kvuiproc.uiprocOutput.setOutputFormat(formats[index])
        f_applySize(formats[index])
        isOutputSetting = true
        mainWindow.hintRequested("output", [])
    }

    Connections {
        target: kvuiproc.uiprocOutput
        function onUpdateOutFormat(format, fromDevice) { resolutionForm.f_updateOutFormat(format) }
    }

    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (!gIsTisk || keyItemArray.length === 0)
            return
        keyItemIndex = Math.max(0, Math.min(keyItemArray.length - 1, keyItemIndex + delta))
        if (keyItemIndex < formats.length)
            list.positionViewAtIndex(keyItemIndex, ListView.Contain)
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    ListView {
        id: list
        objectName: "resolutionList"
        anchors.fill: parent
        clip: true
        spacing: 10
        model: resolutionForm.formats
        delegate: PublicOutputRow {
            objectName: "resolutionRow" + (index + 1)
            number: index + 1
            text: modelData
            valueText: index >= OutputLib.firstLimitedResolution ? qsTr("(UVC-OUT/STREAM/RECORD Disable)") : ""
            marked: resolutionForm.selIndex === index
            onClicked: resolutionForm.f_choose(index)
        }
    }
}
