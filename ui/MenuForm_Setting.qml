import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/SettingsLib.js" as SettingsLib

// The settings list: numbered rows leading to every settings page, by build.
// A long hold of F8 here opens the factory test window.
FlatMenuForm {
    id: settingForm
    objectName: "MenuForm_Setting"

    readonly property var rows: SettingsLib.rows(gVersionType === UiprocEnum.E_VT_CUSTOM_SDI,
                                                 gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI,
                                                 gVersionType === UiprocEnum.E_VT_CUSTOM_LED, gIsTisk)
    property int selIndex: Math.max(0, Math.min(rows.length - 1, publicForm.menuFormThirdSelIndex))

    Component.onCompleted: {
        uiProc.initLedConnect(gVersionType)
        if (gIsTisk) {
            var items = []
            for (var i = 0; i < rowRepeater.count; ++i)
                items.push(rowRepeater.itemAt(i))
            keyItemArray = items
            keyItemIndex = selIndex
            f_focusKeyItem()
        }
    }

    function f_openRow(index) {
        if (index < 0 || index >= rows.length)
            return
        selIndex = index
        publicForm.menuFormThirdSelIndex = index
        mainWindow.f_loadMenu(rows[index].page)
    }

    // Not while locked, with the T-bar between its ends, or during a test.
    function f_openFactoryTest() {
        if (lockFlag || !key_TBar_Moving || gIsFactoryTest)
            return false
        gIsFactoryTest = true
        testForm.visible = true
        return true
    }

    function f_dealKeyPress_btn(key, type) {
        if (key === UiprocEnum.E_KEY_F8 && type === 8)
            f_openFactoryTest()
    }

    function f_knobMenuLeftClicked(value) { f_knobStep(-1) }
    function f_knobMenuRightClicked(value) { f_knobStep(1) }
    function f_knobStep(delta) {
        if (!gIsTisk || keyItemArray.length === 0)
            return
        keyItemIndex = Math.max(0, Math.min(keyItemArray.length - 1, keyItemIndex + delta))
        selIndex = keyItemIndex
    }
    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && !gIsFormChanging)
            f_openRow(selIndex)
    }

    Flickable {
        anchors.fill: parent
        clip: true
        contentHeight: rowColumn.height
        Column {
            id: rowColumn
            width: parent.width
            spacing: 10
            Repeater {
                id: rowRepeater
                model: settingForm.rows
                FlatRectangle {
                    objectName: "settingRow" + (index + 1)
                    property string rowText: qsTranslate("MenuForm_Setting", modelData.name)
                    width: rowColumn.width
                    height: 100
                    radius: 10
                    color: touch.pressed || index === settingForm.selIndex ? "#FF3A4244" : "#FF23292B"
                    FlatText {
                        x: 24
                        width: 60
                        height: parent.height
                        text: index + 1
                        color: "#a0a0a4"
                    }
                    Image {
                        objectName: "rowIcon"
                        x: 80
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56
                        height: 56
                        source: "qrc:/pic/pic/systemSet/set_" + modelData.icon + ".png"
                    }
                    FlatText {
                        x: 156
                        width: parent.width - 216
                        height: parent.height
                        horizontalAlignment: Text.AlignLeft
                        text: parent.rowText
                    }
                    FlatText {
                        x: parent.width - 50
                        width: 30
                        height: parent.height
                        text: ">"
                        color: "#a0a0a4"
                    }
                    MouseArea {
                        id: touch
                        anchors.fill: parent
                        onClicked: settingForm.f_openRow(index)
                    }
                }
            }
        }
    }
}
