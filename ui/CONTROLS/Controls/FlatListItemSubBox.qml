import QtQuick 2.15

// Action box of a list entry: Take, Replace, Delete (each can be hidden).
FlatBgForm {
    id: subBox

    property bool showTake: true
    property bool showReplace: true
    property bool showDelete: true

    // 0 close, 1 take, 2 replace, 3 delete.
    signal sigBtnClicked(int index)

    anchors.fill: parent
    visible: false

    // Opened by a held push knob: its release is not a choice.
    property bool isHeldOpen: false

    function f_show(heldOpen) {
        isHeldOpen = heldOpen === true
        f_openDialog()
        keyItemArray = [takeButton, replaceButton, deleteButton].filter(function (b) { return b.visible })
        keyItemIndex = 0
        f_focusKeyItem()
    }

    function f_btnEnter_Tisk_Clicked(type) {
        if (type === 2 && isHeldOpen) {
            isHeldOpen = false
            return
        }
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    function f_click(index) {
        f_closeDialog()
        sigBtnClicked(index)
    }

    function f_dialogCancel() {
        f_click(0)
    }

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            onClicked: subBox.f_click(0)
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 20
        FlatButton { id: takeButton; visible: subBox.showTake; width: 400; height: 100; butText: qsTr("Take"); onClick: subBox.f_click(1) }
        FlatButton { id: replaceButton; visible: subBox.showReplace; width: 400; height: 100; butText: qsTr("Replace"); onClick: subBox.f_click(2) }
        FlatButton { id: deleteButton; visible: subBox.showDelete; width: 400; height: 100; butText: qsTr("Delete"); onClick: subBox.f_click(3) }
    }
}
