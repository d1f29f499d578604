import QtQuick 2.15

// Base of the full-window modal dialogs: a 60 % black cover; a touch on the
// cover hides the dialog, empties the window's hint loader and reports -1.
FlatBgForm {
    id: dialog

    default property alias content: body.data

    signal messageOK(int index)

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            onClicked: {
                dialog.f_closeDialog()
                dialog.visible = false
                loaderMaskHint.source = ""
                dialog.messageOK(-1)
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
    }
}
