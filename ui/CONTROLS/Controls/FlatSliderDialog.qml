import QtQuick 2.15

// Modal slider. While open it reports a changed value every 200 ms for the
// device (isSendDev true); while dragged it reports each change for the
// screen only. Enter toggles knob control of the slider.
FlatBgForm {
    id: dialog

    property var parentId: null
    property string title: ""
    property string name: ""
    property string subName: ""
    property real minimumValue: 0
    property real maximumValue: 100
    property real currentValue: 0
    property bool percentage: false
    property bool isShowPercent: false
    property bool isShowDecimal: false
    property real sentValue: 0
    property int sendMs: 200
    property int knobListDelayMs: 50
    readonly property var slider: sliderLoader.item

    signal curValueChanged(var parentId, real value, bool isSendDev)

    anchors.fill: parent
    visible: false

    function f_init(newParentId, newTitle, param) {
        parentId = newParentId
        title = newTitle
        name = param.name !== undefined ? param.name : ""
        subName = param.subName !== undefined ? param.subName : ""
        minimumValue = param.minimumValue
        maximumValue = param.maximumValue
        currentValue = param.curValue
        sentValue = currentValue
        percentage = param.percentage === true
        isShowPercent = param.isShowPercent === true
        isShowDecimal = param.isShowDecimal === true
        isKeyItemSlider = false
        f_openDialog()
        slider.value = currentValue
        sendTimer.start()
        knobList.restart()
    }

    function f_valueText() {
        if (isShowPercent)
            return Math.round((currentValue - minimumValue) * 100 / Math.max(1, maximumValue - minimumValue)) + "%"
        return (isShowDecimal ? (currentValue / 10).toFixed(1) : Math.round(currentValue)) + subName
    }

    function f_closeSlider() {
        sendTimer.stop()
        if (currentValue !== sentValue)
            curValueChanged(parentId, currentValue, true)
        f_closeDialog()
    }

    function f_dialogCancel() {
        f_closeSlider()
    }

    // The push on the slider gives it the knob (or takes the knob back); on
    // Close it closes the dialog.
    function f_btnEnter_Tisk_Clicked(type) {
        if (type !== 2 || gIsFormChanging || !keyItemObj)
            return
        if (keyItemObj === slider)
            isKeyItemSlider = !isKeyItemSlider
        else
            keyItemObj.f_dealItemClicked()
    }

    function f_knobMenuLeftClicked(value) {
        if (isKeyItemSlider)
            slider.f_setSliderValue(false, value)
        else
            f_dialogKnob(-value)
    }

    function f_knobMenuRightClicked(value) {
        if (isKeyItemSlider)
            slider.f_setSliderValue(true, value)
        else
            f_dialogKnob(value)
    }

    Timer {
        id: sendTimer
        interval: dialog.sendMs
        repeat: true
        onTriggered: {
            if (dialog.currentValue !== dialog.sentValue) {
                dialog.sentValue = dialog.currentValue
                dialog.curValueChanged(dialog.parentId, dialog.currentValue, true)
            }
        }
    }

    Timer {
        id: knobList
        interval: dialog.knobListDelayMs
        onTriggered: {
            dialog.keyItemArray = [slider, closeButton]
            dialog.keyItemIndex = 0
            dialog.f_focusKeyItem()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.f_closeSlider()
        }
    }

    Rectangle {
        width: 900
        height: 420
        anchors.centerIn: parent
        radius: 16
        color: "#303437"
        MouseArea {
            anchors.fill: parent
        }
        FlatText {
            width: parent.width
            height: 110
            horizontalAlignment: Text.AlignHCenter
            text: dialog.title
            font.pixelSize: 40
        }
        FlatText {
            x: 40
            y: 130
            text: dialog.name
        }
        FlatText {
            objectName: "sliderValue"
            x: parent.width - width - 40
            y: 130
            text: dialog.f_valueText()
        }
        // The slider (Qt Quick Controls 1) is made, by its address, when the
        // dialog first opens, so that the window does not load those controls
        // at start-up.
        Loader {
            id: sliderLoader
            x: 40
            y: 220
            width: parent.width - 80
            active: dialog.isDialogOpen || status === Loader.Ready
            source: "qrc:/CONTROLS/Controls/FlatSlider.qml"
            onLoaded: {
                item.objectName = "dialogSlider"
                item.stepSize = 1
                item.minimumValue = Qt.binding(function () { return dialog.minimumValue })
                item.maximumValue = Qt.binding(function () { return dialog.maximumValue })
            }
        }
        Connections {
            target: sliderLoader.item
            function onValueChanged() {
                var value = sliderLoader.item.value
                if (dialog.currentValue === value)
                    return
                dialog.currentValue = value
                if (sliderLoader.item.pressed)
                    dialog.curValueChanged(dialog.parentId, value, false)
            }
        }
        FlatButton {
            id: closeButton
            objectName: "sliderClose"
            x: (parent.width - width) / 2
            y: parent.height - height - 20
            width: 240
            height: 90
            butText: qsTr("Close")
            onClick: dialog.f_closeSlider()
        }
    }
}
