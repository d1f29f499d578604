import QtQuick 2.15
import "qrc:/CONTROLS/Controls"

// The window's one message box: questions (NO / YES), confirmations (YES),
// self-hiding notices and the cloud binding steps, each with a numeric id.
FlatBgForm {
    id: box

    visible: false
    anchors.fill: parent

    // Message ids.
    readonly property int no_save_view: 0
    readonly property int no_take_view: 1
    readonly property int no_save_current_view: 2
    readonly property int no_delete_current_view: 3
    readonly property int no_save_view_shortcut: 4
    readonly property int no_auto_overwrite_view_shortcut: 5
    readonly property int no_auto_pvw_save_view: 7
    readonly property int no_auto_save_view: 8
    readonly property int no_auto_overwrite_view: 9
    readonly property int no_tbar_calibration_success: 20
    readonly property int no_tbar_calibration_failed: 21
    readonly property int no_start_record: 100
    readonly property int no_stop_record: 101
    readonly property int no_start_stream: 110
    readonly property int no_stop_stream: 111
    readonly property int no_bind_getVerifyCode: 120
    readonly property int no_bind_waitPlatform: 121
    readonly property int no_bind_reBind: 122
    readonly property int no_update_: 130
    readonly property int no_update_sdi: 131
    readonly property int no_dev_state_standby: 140
    readonly property int no_ptz_save_view: 141
    readonly property int no_ptz_take_view: 142
    readonly property int no_ptz_add_view: 143
    readonly property int no_ptz_del_view: 144
    readonly property int no_chose_file: 1000
    readonly property int no_show_material: 1001
    readonly property int no_close_material: 1002
    readonly property int no_show_material_meida: 1003
    readonly property int no_show_material_ndi: 1004

    // Kinds of box.
    readonly property int kindQuestion: 0
    readonly property int kindOk: 1
    readonly property int kindAuto: 2
    readonly property int kindNext: 3

    property int kind: kindQuestion
    property int messageId: 0
    property string title: ""
    property string text: ""
    property bool outsideCloses: true
    // The id of a box opened by f_messageOkTextWithID that was not answered yet.
    property int pendingOkId: 0
    // The binding countdown.
    property int countdownSeconds: 90
    property int countdownLeft: countdownSeconds

    // Times, as the screens use them.
    property int autoHideMs: 1300
    property int countdownTickMs: 1000

    signal messageYes(int id)
    signal messageNo(int id)
    signal messageOK(int id)
    signal messageAutoHide(int id)

    function f_show(newKind, id, newTitle, newText) {
        autoHideTimer.stop()
        countdownTimer.stop()
        kind = newKind
        messageId = id
        title = newTitle
        text = newText
        outsideCloses = true
        f_openDialog()
        var shown = content.item
        keyItemArray = kind === kindQuestion || kind === kindNext ? [shown.leftButton, shown.rightButton]
                                                                 : (kind === kindOk ? [shown.rightButton] : [])
        keyItemIndex = keyItemArray.length - 1
        if (gIsTisk)
            f_focusKeyItem()
    }

    function f_messageText(id, newTitle, newText) {
        f_show(kindQuestion, id, newTitle, newText)
    }

    function f_messageOkText(newTitle, newText) {
        f_show(kindOk, pendingOkId, newTitle, newText)
    }

    function f_messageOkTextWithID(newTitle, newText, id) {
        pendingOkId = id
        f_show(kindOk, id, newTitle, newText)
        outsideCloses = false
    }

    function f_messageAutoCancelText(newTitle, newText) {
        f_messageAutoCancelTextWithID(0, newTitle, newText)
    }

    function f_messageAutoCancelTextWithID(id, newTitle, newText) {
        f_show(kindAuto, id, newTitle, newText)
        autoHideTimer.restart()
    }

    function f_messageNext(id, newTitle, newText) {
        f_show(kindNext, id, newTitle, newText)
        if (id === no_bind_getVerifyCode || id === no_bind_waitPlatform) {
            countdownLeft = countdownSeconds
            countdownTimer.start()
        }
    }

    function f_updateVersionCode(newTitle) {
        title = newTitle
    }

    function f_hide() {
        autoHideTimer.stop()
        countdownTimer.stop()
        f_closeDialog()
        if (gIsTisk)
            f_restoreKnobFocus()
    }

    // After an answer the knob goes back to the page that had it.
    function f_restoreKnobFocus() {
        if (currentMenuForm && loaderMenu.visible && !loaderBackground.visible) {
            currentBgForm = null
            if (currentMenuForm.keyItemObj)
                currentMenuForm.keyItemObj.forceActiveFocus()
        } else if (currentBgForm && currentBgForm.keyItemObj) {
            currentBgForm.keyItemObj.forceActiveFocus()
        }
    }

    function f_answerRight() {
        var id = messageId
        var okAnswer = kind === kindOk
        f_hide()
        if (okAnswer) {
            pendingOkId = 0
            messageOK(id)
        } else {
            messageYes(id)
        }
    }

    function f_answerLeft() {
        var id = messageId
        f_hide()
        messageNo(id)
    }

    function f_dialogCancel() {
        if (kind === kindQuestion || kind === kindNext)
            f_answerLeft()
    }

    Timer {
        id: autoHideTimer
        interval: box.autoHideMs
        onTriggered: {
            var id = box.messageId
            box.f_hide()
            box.messageAutoHide(id)
        }
    }

    Timer {
        id: countdownTimer
        interval: box.countdownTickMs
        repeat: true
        onTriggered: {
            box.countdownLeft -= 1
            if (box.countdownLeft <= 0) {
                kvuiproc.uiprocAnswerWeb.getBindVerifyCode()
                box.countdownLeft = box.countdownSeconds
            }
        }
    }

    // What the box shows is made when it first opens, so that the window
    // does not build it at start-up.
    Loader {
        id: content
        anchors.fill: parent
        active: box.isDialogOpen || status === Loader.Ready
        sourceComponent: Item {
            property alias leftButton: leftButton
            property alias rightButton: rightButton

            // The cover: a touch outside the box closes it when allowed.
            Rectangle {
                anchors.fill: parent
                color: "#99000000"
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (box.outsideCloses && box.kind !== box.kindAuto) {
                            box.f_hide()
                            box.messageNo(-1)
                        }
                    }
                }
            }

            Rectangle {
                id: panel
                objectName: "messagePanel"
                width: 900
                height: 420
                anchors.centerIn: parent
                radius: 16
                color: "#303437"

                MouseArea {
                    anchors.fill: parent
                }

                Item {
                    id: titleBand
                    width: parent.width
                    height: 110
                    Row {
                        anchors.centerIn: parent
                        spacing: 16
                        Image {
                            visible: box.kind === box.kindNext && box.messageId === box.no_bind_reBind
                            source: "qrc:/pic/pic/public/icon_rebind.png"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        FlatText {
                            id: titleText
                            objectName: "messageTitle"
                            text: box.title
                            font.pixelSize: 40
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        FlatText {
                            objectName: "messageCountdown"
                            visible: countdownTimer.running
                            text: box.countdownLeft + "s"
                            font.pixelSize: 40
                            color: "#00B578"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                FlatText {
                    objectName: "messageText"
                    text: box.text
                    font.pixelSize: 40
                    wrapMode: Text.WordWrap
                    elide: Text.ElideNone
                    horizontalAlignment: Text.AlignHCenter
                    anchors.top: titleBand.bottom
                    anchors.bottom: buttons.top
                    anchors.bottomMargin: 0
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 20
                }

                Item {
                    id: buttons
                    visible: box.kind !== box.kindAuto
                    y: panel.height - height
                    width: panel.width
                    height: 100

                    FlatButton {
                        id: leftButton
                        objectName: "messageLeftButton"
                        visible: box.kind === box.kindQuestion || box.kind === box.kindNext
                        width: visible ? buttons.width / 2 : 0
                        height: buttons.height
                        radius: 16
                        backColor: "transparent"
                        butText: box.kind === box.kindNext ? qsTr("Cancel") : qsTr("NO")
                        butTextSize: 36
                        onClick: box.f_answerLeft()
                    }

                    FlatButton {
                        id: rightButton
                        objectName: "messageRightButton"
                        x: leftButton.width
                        width: buttons.width - leftButton.width
                        height: buttons.height
                        radius: 16
                        backColor: "transparent"
                        textColor: "#00B578"
                        butTextSize: 36
                        butText: {
                            if (box.kind !== box.kindNext)
                                return qsTr("YES")
                            if (box.messageId === box.no_bind_reBind)
                                return qsTr("ReBind")
                            return qsTr("Done")
                        }
                        onClick: box.f_answerRight()
                    }
                }
            }
        }
    }
}
