import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public/OutputLib.js" as OutputLib

// The output menu: numbered cards leading to the output pages, and the card
// that binds the device to the cloud service.
FlatMenuForm {
    id: outputForm
    objectName: "MenuForm_Output"

    readonly property var cards: OutputLib.cards(gVersionType === UiprocEnum.E_VT_CUSTOM_SDI,
                                                 gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI, gIsVersionDelta)
    // The last verification record {code, userid, device_uuid} and whether a re-bind runs.
    property var bindInfo: null
    property bool isReBind: false
    readonly property string modelName: gIsTisk ? "kova-brel" : "kova-quarn"

    Component.onCompleted: {
        cloudServer = kvuiproc.uiprocAnswerWeb.getCloudServer()
        if (kvuiproc.uiprocOutput.getStreamBindUrl() === "")
            kvuiproc.uiprocAnswerWeb.getBindStreamUrl()
        if (gIsTisk) {
            var items = []
            for (var i = 0; i < cardRepeater.count; ++i)
                items.push(cardRepeater.itemAt(i))
            keyItemArray = items.concat([gBtnSubHome, gBtnSubSysSet])
            keyItemIndex = Math.min(publicForm.menuFormSecondSelIndex, items.length - 1)
            f_focusKeyItem()
        }
    }

    function f_openCard(index) {
        if (index < 0 || index >= cards.length)
            return
        publicForm.menuFormSecondSelIndex = index
        var card = cards[index]
        if (card.page === "") {
            kvuiproc.uiprocSys.getNetStatus(cloudServer)
            return
        }
        mainWindow.f_loadMenu(card.page)
        if (card.type !== undefined && currentMenuForm && currentMenuForm.f_setType)
            currentMenuForm.f_setType(card.type)
    }

    function f_netStatus(up) {
        if (!up) {
            messageBox.f_messageOkText(qsTr("Waring"), qsTr("Can not connect to ") + cloudServer)
            return
        }
        kvuiproc.uiprocAnswerWeb.getBindVerifyCode()
    }

    function f_showBindVerifyCode(info) {
        if (!info)
            return
        bindInfo = info
        var title = qsTr("Verification Code") + ":" + info.code
        if (messageBox.isDialogOpen) {
            messageBox.f_updateVersionCode(title)
            return
        }
        var login = qsTr("Login") + " " + cloudServer + " " + qsTr("to bind with code")
        if (Number(info.userid) === 0) {
            messageBox.f_messageNext(messageBox.no_bind_waitPlatform, title,
                                     modelName + " " + qsTr("is not bond to YARRO Cloud yet") + "\n" + login)
        } else if (!isReBind) {
            messageBox.f_messageNext(messageBox.no_bind_reBind, qsTr("Device Bound"),
                                     qsTr("YARRO Cloud account number") + ":" + info.userid)
        } else {
            isReBind = false
            messageBox.f_messageNext(messageBox.no_bind_waitPlatform, title, login)
        }
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onSigNetStatus(up) { outputForm.f_netStatus(up) }
    }

    Connections {
        target: kvuiproc.uiprocAnswerWeb
        function onSigShowBindVerifyCode(jsonInfo) { outputForm.f_showBindVerifyCode(jsonInfo) }
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id === messageBox.no_bind_reBind) {
                outputForm.isReBind = true
                kvuiproc.uiprocAnswerWeb.getBindVerifyCode()
            }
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
        if (type === 2 && !gIsFormChanging && keyItemObj)
            keyItemObj.f_dealItemClicked()
    }

    Grid {
        columns: 2
        columnSpacing: 20
        rowSpacing: 15
        Repeater {
            id: cardRepeater
            model: outputForm.cards
            FlatRectangle {
                objectName: "outputCard" + (index + 1)
                width: 364
                height: 196
                radius: 10
                color: touch.pressed ? "#FF3A4244" : "#FF23292B"
                FlatText {
                    x: 18
                    y: 12
                    height: 40
                    text: index + 1
                    color: publicColor.mainMenuOutputColor
                    font.pixelSize: 32
                }
                FlatText {
                    anchors.centerIn: parent
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTranslate("MenuForm_Output", modelData.name)
                    font.pixelSize: 34
                }
                MouseArea {
                    id: touch
                    anchors.fill: parent
                    onClicked: outputForm.f_openCard(index)
                }
                function f_dealItemClicked() {
                    outputForm.f_openCard(index)
                }
            }
        }
    }
}
