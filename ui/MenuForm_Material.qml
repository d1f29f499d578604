import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"

// The slot page: eight background, logo or overlay pictures, or eight NDI
// sources for the fifth input, and which slot the layer shows. The browser
// on the left brings files in; the slots on the right apply them.
FlatBgForm {
    id: form
    objectName: "MenuForm_Material"

    width: 1920
    height: 1080
    color: "#FF1B1D1F"

    property int materialKind: -1
    property int curSourceIndex: -1
    property int devIndex: -1
    property bool isMaterialChanging: false
    property string oldMaterialPic: ""
    property int convertingIndex: -1
    property int deleteIndex: -1
    property int posX: 0
    property int posY: 0
    property int sub5Random: 0
    // A change whose layer report never comes ends after this time.
    property int changeTimeoutMs: 5000
    readonly property int tbarRereadMs: 200
    property alias browser: browser
    property alias slotModel: slotModel
    property alias changeTimer: changeTimer
    property alias waitDialog: waitDialog

    readonly property bool isNdi: materialKind === UiprocEnum.E_METERIAL_NDI
    readonly property bool isBg: materialKind === UiprocEnum.E_METERIAL_BG
    readonly property bool isLogo: materialKind === UiprocEnum.E_METERIAL_LOGO
    readonly property bool isStill: materialKind === UiprocEnum.E_METERIAL_STILL
    // The layer and the source of the kind.
    readonly property int layerType: isBg ? UiprocEnum.E_LAYER_BG : isLogo ? UiprocEnum.E_LAYER_LOGO : UiprocEnum.E_LAYER_STILL
    readonly property int layerSource: isBg ? UiprocEnum.E_SIGNAL_BACKGROUND : isLogo ? UiprocEnum.E_SIGNAL_LOGO
                                                                                    : UiprocEnum.E_SIGNAL_STILL

    function f_init(kind) {
        materialKind = kind
        curSourceIndex = -1
        browser.f_init(kind)
        f_readSlots()
        if (gIsTisk)
            knobListTimer.restart()
    }

    function f_emptySlot() {
        if (isNdi)
            return {"name": "", "address": "", "xres": 1920, "yres": 1080, "fps": 60, "filePath": "", "channels": 0,
                    "isDisconnect": false}
        return {"name": "", "filePath": "", "address": "", "xres": 0, "yres": 0, "fps": 0, "channels": 0,
                "isDisconnect": false}
    }

    // Reads the device's slots and the layer's state.
    function f_readSlots() {
        var input = kvuiproc.uiprocInput, logo = kvuiproc.uiprocLogo
        slotModel.clear()
        for (var i = 0; i < 8; ++i)
            slotModel.append(f_emptySlot())
        if (isNdi) {
            devIndex = input.getSignalSource(UiprocEnum.E_SIGNAL_NDI).ndiIndex - 1
            input.getAllSignalNDIInput()
            return
        }
        var paths, field
        if (isBg) {
            paths = input.getAllSignalBackGround()
            field = "background"
            logo.getBackGroundOnoff(0)
            logo.getBackGroundStyle(0)
            devIndex = backgroundIndex
        } else if (isLogo) {
            paths = input.getAllSignalLogo()
            field = "logo"
            logo.getLogoOnoff(0)
            logo.getLogoStyle(0)
            logo.getLogoPosX(0)
            logo.getLogoPosY(1)
            devIndex = logoIndex
        } else {
            paths = input.getAllSignalStill()
            field = "still"
            logo.getStillOnoff(0)
            logo.getStillStyle(0)
            logo.getStillPosX(0)
            logo.getStillPosY(1)
            devIndex = captionIndex
        }
        for (var slot = 0; slot < 8; ++slot) {
            var path = paths[field + (slot + 1)] || ""
            slotModel.setProperty(slot, "filePath", path)
            slotModel.setProperty(slot, "name", kvuiproc.uiprocPublic.getFileName(path).fileName)
        }
        kvuiproc.uiprocScene.getLayerParam(layerType)
    }

    function f_endChange() {
        changeTimer.stop()
        isMaterialChanging = false
        waitDialog.visible = false
    }

    // Applies slot `index`; `converted` after a new picture was converted.
    function f_applySlot(index, converted) {
        if (isMaterialChanging && !converted) {
            messageBox.f_messageAutoCancelText(qsTr("Tips"), qsTr("Material is changing!"))
            return
        }
        curSourceIndex = index
        var entry = slotModel.get(index)
        if (isNdi) {
            if (entry.address === "")
                return
            kvuiproc.uiprocDealSdk.stopSignalVideoSourcePlay()
            kvuiproc.uiprocDealSdk.connectNDIInputSource(entry.name)
            kvuiproc.uiprocInput.setSignalSource(UiprocEnum.E_SIGNAL_NDI, index + 1)
            devIndex = index
            return
        }
        if (entry.filePath === "") {
            f_endChange()
            return
        }
        var x = posX, y = posY
        if (isLogo || isStill) {
            var wh = kvuiproc.uiprocLogo.getImageWH(entry.filePath)
            var maxX = resolution_W - wh.width
            if (maxX < 0) {
                maxX = 0
                x = 0
            }
            if (isStill && wh.height <= resolution_H)
                y = resolution_H - wh.height
            x = Math.min(x, maxX)
            posX = x
            posY = y
        }
        devIndex = index
        isMaterialChanging = true
        changeTimer.restart()
        var logo = kvuiproc.uiprocLogo
        kvuiproc.uiprocInput.setSignalSource(layerSource, index + 1)
        if (isBg) {
            logo.setBackGroundStyle(0, index + 1, !converted)
        } else if (isLogo) {
            logo.setLogoStyle(0, index + 1, !converted)
            logo.setLogoPosX(0, x)
            logo.setLogoPosY(1, y)
        } else {
            logo.setStillStyle(0, index + 1, !converted)
            logo.setStillPosX(0, x)
            logo.setStillPosY(1, y)
        }
        kvuiproc.uiprocScene.getLayerParam(layerType)
    }

    function f_storeSlotPath(index, path) {
        var input = kvuiproc.uiprocInput
        if (isBg)
            input.setSignalBackground(index + 1, path)
        else if (isLogo)
            input.setSignalLOGO(index + 1, path)
        else
            input.setSignalStill(index + 1, path)
    }

    function f_showSlotPath(index, path) {
        slotModel.setProperty(index, "filePath", path)
        slotModel.setProperty(index, "name", path === "" ? "" : kvuiproc.uiprocPublic.getFileName(path).fileName)
    }

    // A failed copy or conversion: the slot keeps its old picture, on screen and stored.
    function f_conversionFailed() {
        messageBox.f_messageAutoCancelText(qsTr("Tips"), qsTr("Create Bin For Pic Error!"))
        waitDialog.visible = false
        if (convertingIndex >= 0) {
            f_showSlotPath(convertingIndex, oldMaterialPic)
            f_storeSlotPath(convertingIndex, oldMaterialPic)
        }
        convertingIndex = -1
    }

    // A file of the browser brought into the chosen slot.
    function f_fileChosen(info) {
        if (isNdi)
            return
        if (curSourceIndex < 0) {
            messageBox.f_messageAutoCancelText(qsTr("Tips"), qsTr("Choose pic error!"))
            return
        }
        var index = curSourceIndex
        waitDialog.f_showDialog(60000, "#99000000", qsTr("Loading ..."), false)
        convertingIndex = index
        oldMaterialPic = slotModel.get(index).filePath
        var copy = kvuiproc.uiprocPublic.cpoyFiletoLocalPath(info.type, info.fileName, info.filePath)
        if (!copy || !copy.fileName) {
            f_conversionFailed()
            return
        }
        var path = copy.filePath + copy.fileName
        f_showSlotPath(index, path)
        f_storeSlotPath(index, path)
        if (isBg)
            kvuiproc.uiprocLogo.backgroundPicToBin(materialKind, index + 1, path)
        else
            kvuiproc.uiprocLogo.logoPngToBin(materialKind, index + 1, path)
    }

    function f_ndiChosen(source) {
        if (!isNdi || curSourceIndex < 0)
            return
        for (var key in source) {
            if (key !== "index")
                slotModel.setProperty(curSourceIndex, key, source[key])
        }
        kvuiproc.uiprocInput.setSignalNDIInput(curSourceIndex, source)
    }

    function f_kindName() {
        return isBg ? qsTr("Background") : isLogo ? qsTr("LOGO") : isStill ? qsTr("OVERLAY") : qsTr("NDI")
    }

    function f_askDelete(index) {
        var entry = slotModel.get(index)
        if ((isNdi && entry.address === "") || (!isNdi && entry.filePath === ""))
            return
        deleteIndex = index
        messageBox.f_messageText(messageBox.no_close_material, qsTr("Tips"),
                                 qsTr("Delete the ") + f_kindName() + " " + (index + 1) + "?")
    }

    function f_deleteSlot(index) {
        if (isNdi) {
            kvuiproc.uiprocInput.delSignalNDIInput(index)
            slotModel.set(index, f_emptySlot())
            return
        }
        f_storeSlotPath(index, "")
        kvuiproc.uiprocLogo.deletePicBin(materialKind, index + 1)
        f_showSlotPath(index, "")
    }

    // A style report: the slot in use (1-based).
    function f_styleReport(kind, style) {
        if (kind !== materialKind || style < 1)
            return
        curSourceIndex = style - 1
        devIndex = style - 1
        if (isBg)
            backgroundIndex = devIndex
        else if (isLogo)
            logoIndex = devIndex
        else
            captionIndex = devIndex
        kvuiproc.uiprocInput.setSignalSource(layerSource, style)
    }

    // Panel keys: F1..F8 apply picture slots, layer keys change the browser's page.
    function f_btnF_Clicked(key, type) {
        if (type !== 1 || isNdi || isLayerLongPress)
            return
        var index = key - UiprocEnum.E_KEY_F1
        if (slotModel.get(index).filePath !== "" && !isMaterialChanging)
            f_applySlot(index, false)
    }

    property bool isLayerLongPress: false
    function f_btnLayerClicked(key, type) {
        if (type === 8)
            isLayerLongPress = true
        if (type === 2)
            isLayerLongPress = false
        if (type !== 1)
            return
        var K = UiprocEnum
        var kind = key === K.E_KEY_LAYER_1 ? K.E_METERIAL_BG : key === K.E_KEY_LAYER_4 ? K.E_METERIAL_LOGO
                 : key === K.E_KEY_LAYER_5 ? K.E_METERIAL_STILL : -1
        var page = kind < 0 ? -1 : browser.f_pageOfKind(kind)
        if (page >= 0)
            browser.f_changePageByIndex(page, true)
    }

    function f_btnTbar_Top_Clicked(type) { tbarTimer.restart() }
    function f_btnTbar_Bottom_Clicked(type) { tbarTimer.restart() }

    function f_home() {
        pageList = []
        windowNav.f_emptyBackground()
        mainWindow.f_loadMenu("qrc:/MainForm.qml")
    }

    function f_settings() {
        pageList = []
        windowNav.f_emptyBackground()
        mainWindow.f_loadMenu("qrc:/MenuForm.qml")
    }

    // --- Tisk: the knob walks the browser, the slots and the two buttons ---

    readonly property int knobListMs: 500
    readonly property int knobLongListMs: 800
    property bool isLongPush: false
    property int actionSlot: -1

    function f_slotItems() {
        var list = []
        for (var i = 0; i < slotRepeater.count; ++i)
            list.push(slotRepeater.itemAt(i))
        return list
    }

    // The knob's list, keeping the focused item where it still is.
    function f_buildKnobList() {
        if (!gIsTisk || loaderBackground.item !== form)
            return
        var focused = keyItemObj
        var list = browser.f_knobItems().concat(f_slotItems(), [homeButton, settingsButton])
        keyItemArray = list
        keyItemIndex = Math.max(0, list.indexOf(focused))
        f_focusKeyItem()
    }

    // After a list ends, once its entries are made (longer for a long one).
    function f_listEnded(count) {
        knobListTimer.interval = count > 10 ? knobLongListMs : knobListMs
        knobListTimer.restart()
    }

    Timer {
        id: knobListTimer
        objectName: "knobListTimer"
        interval: form.knobListMs
        onTriggered: form.f_buildKnobList()
    }

    function f_focusBrowser() {
        f_buildKnobList()
        var entries = browser.f_knobItems()
        var first = entries.length > 0 ? entries[entries.length - 1] : null
        for (var i = 0; i < entries.length; ++i) {
            if (entries[i].objectName.indexOf("materialFile") === 0 || entries[i].objectName.indexOf("materialNdi") === 0) {
                first = entries[i]
                break
            }
        }
        var at = keyItemArray.indexOf(first)
        if (at >= 0)
            keyItemIndex = at
        f_focusKeyItem()
    }

    // The push knob: a push applies what it is on; a long push on a filled
    // slot offers Replace and Delete, on an empty one goes to the browser.
    function f_btnEnter_Tisk_Clicked(type) {
        if (!gIsTisk || gIsFormChanging || !keyItemObj)
            return
        if (type === 8) {
            isLongPush = true
            var slot = f_slotItems().indexOf(keyItemObj)
            if (slot < 0)
                return
            var entry = slotModel.get(slot)
            if ((isNdi && entry.address !== "") || (!isNdi && entry.filePath !== "")) {
                actionSlot = slot
                isLongPush = false  // its release goes to the box
                slotActions.f_show(true)
            } else {
                curSourceIndex = slot
                f_focusBrowser()
            }
        } else if (type === 2) {
            if (isLongPush) {
                isLongPush = false
                return
            }
            keyItemObj.f_dealItemClicked()
        }
    }

    // Replace: the slot is chosen and the browser has the knob for its new
    // picture or source; Delete asks first.
    function f_slotAction(action) {
        var slot = actionSlot
        actionSlot = -1
        if (slot < 0)
            return
        if (action === 2) {
            curSourceIndex = slot
            f_focusBrowser()
        } else if (action === 3) {
            f_askDelete(slot)
        } else {
            keyItemIndex = keyItemArray.indexOf(f_slotItems()[slot])
            f_focusKeyItem()
        }
    }

    ListModel { id: slotModel }

    Timer {
        id: changeTimer
        interval: form.changeTimeoutMs
        onTriggered: {
            form.f_endChange()
            form.f_readSlots()
        }
    }

    Timer {
        id: tbarTimer
        interval: form.tbarRereadMs
        onTriggered: form.f_readSlots()
    }

    Connections {
        target: kvuiproc.uiprocLogo
        function onUiCreateBinForPic(status) {
            if (form.convertingIndex < 0)
                return
            if (status === -1) {
                form.f_conversionFailed()
                return
            }
            var index = form.convertingIndex
            form.convertingIndex = -1
            form.f_applySlot(index, true)
        }
        function onUiChangeStyle(style) { form.f_styleReport(UiprocEnum.E_METERIAL_LOGO, style) }
        function onUiStillStyle(style) { form.f_styleReport(UiprocEnum.E_METERIAL_STILL, style) }
        function onUiBackgroundStyle(style) { form.f_styleReport(UiprocEnum.E_METERIAL_BG, style) }
        function onUiChangeX(px) { form.posX = px }
        function onUiChangeY(py) { form.posY = py }
        function onUiChangeOnoff(type, onoff) {
            if (type === UiprocEnum.E_LAYER_STILL)
                isCaptionOpen = onoff
            else
                isLogoOpen = onoff
        }
        function onUiBackgroundChangeOnoff(type, onoff) { isBackgroundOpen = onoff }
        function onUiSetStyleFinish(kind, slot) {
            if (!gIsFirstShowMaterial)
                return
            gIsFirstShowMaterial = false
            if (gIsTisk)
                return
            var logo = kvuiproc.uiprocLogo
            if (kind === UiprocEnum.E_METERIAL_BG)
                logo.setBackGroundOnoff(0, true)
            else if (kind === UiprocEnum.E_METERIAL_LOGO)
                logo.setLogoOnoff(0, true)
            else if (kind === UiprocEnum.E_METERIAL_STILL)
                logo.setStillOnoff(0, true)
        }
    }

    Connections {
        target: kvuiproc.uiprocScene
        function onSigLayerInfo(type, record) {
            if (form.isNdi || type !== form.layerType)
                return
            var info = mLayerInfo
            if (type === UiprocEnum.E_LAYER_BG)
                info.layerBg = record
            else if (type === UiprocEnum.E_LAYER_LOGO)
                info.layerLogo = record
            else
                info.layerStill = record
            mLayerInfo = info
            // The slot the device shows, counted from 0 as the window counts it.
            form.devIndex = record.selIndex
            if (form.isBg)
                backgroundIndex = record.selIndex
            else if (form.isLogo)
                logoIndex = record.selIndex
            else
                captionIndex = record.selIndex
            if (form.isMaterialChanging)
                keyBoardFunc.f_Key_F_ColorSet()
            form.f_endChange()
        }
    }

    Connections {
        target: kvuiproc.uiprocInput
        function onSigNDIInput(jsonObj) {
            if (!form.isNdi || jsonObj.index < 0 || jsonObj.index >= 8)
                return
            for (var key in jsonObj) {
                if (key !== "index")
                    slotModel.setProperty(jsonObj.index, key, jsonObj[key])
            }
        }
    }

    Connections {
        target: kvuiproc.uiprocDealSdk
        function onSigNDISetSourceResult(ret) {
            if (form.isNdi && form.devIndex >= 0)
                slotModel.setProperty(form.devIndex, "isDisconnect", ret === 0)
        }
    }

    Connections {
        target: CodeImage
        function onCallRefreshSub5Img() { form.sub5Random = Math.floor(Math.random() * 1000000) }
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            if (id !== messageBox.no_close_material || form.deleteIndex < 0)
                return
            form.f_deleteSlot(form.deleteIndex)
            form.deleteIndex = -1
        }
    }

    FlatMaterial {
        id: browser
        objectName: "materialBrowser"
        onMaterialItemClick: form.f_fileChosen(itemInfo)
        onMaterialItemNDIClick: form.f_ndiChosen(itemInfo)
        onGetMaterialFileFinished: form.f_listEnded(nCount)
    }

    // The eight slots, two columns of four.
    Grid {
        id: slotGrid
        objectName: "materialSlots"
        x: 1115
        y: 40
        columns: 2
        spacing: 24
        Repeater {
            id: slotRepeater
            model: slotModel
            Rectangle {
                objectName: "materialSlot" + (index + 1)
                function f_dealItemClicked() { form.f_applySlot(index, false) }
                // The knob's focus (Tisk), inside the slot's own border.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: parent.border.width
                    color: "transparent"
                    border.color: "#45FFD1"
                    border.width: gIsTisk && parent.activeFocus ? 8 : 0
                }
                width: 370
                height: 200
                color: form.isNdi && address !== "" ? "black" : "#FF303437"
                border.width: index === form.curSourceIndex || index === form.devIndex ? 10 : 2
                border.color: index === form.curSourceIndex ? "#FF00B578"
                            : index === form.devIndex ? "#FFD93737" : "white"
                Image {
                    anchors.fill: parent
                    anchors.margins: 12
                    fillMode: Image.PreserveAspectFit
                    visible: !form.isNdi && filePath !== ""
                    // Read through the library: the name may hold a FIFO by now.
                    source: visible ? "image://diskpicture/" + encodeURIComponent(filePath) : ""
                    cache: false
                }
                Image {
                    anchors.fill: parent
                    anchors.margins: 12
                    visible: form.isNdi && index === form.devIndex && address !== "" && !isDisconnect
                    cache: false
                    source: visible ? "image://MySub5CodeImg/" + form.sub5Random : ""
                }
                Column {
                    visible: form.isNdi && address !== ""
                    anchors.centerIn: parent
                    FlatText { text: name; width: 330; horizontalAlignment: Text.AlignHCenter }
                    FlatText { text: xres + "X" + yres + "@" + fps; width: 330; horizontalAlignment: Text.AlignHCenter }
                    FlatText { text: address; width: 330; font.pixelSize: 22; horizontalAlignment: Text.AlignHCenter }
                    Row {
                        visible: isDisconnect
                        anchors.horizontalCenter: parent.horizontalCenter
                        Image { source: "qrc:/pic/pic/Material/warning.png"; width: 32; height: 32 }
                        FlatText { text: qsTr("Disconnected"); color: "#FFD93737" }
                    }
                }
                Image {
                    visible: form.isNdi ? address === "" : filePath === ""
                    anchors.centerIn: parent
                    width: 90; height: 90
                    source: "qrc:/pic/pic/menu_view_add.png"
                }
                FlatText {
                    x: 16; y: 10
                    text: index + 1
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: form.f_applySlot(index, false)
                    onPressAndHold: form.f_askDelete(index)
                }
            }
        }
    }

    FlatButton {
        id: homeButton
        objectName: "materialHome"
        x: 1115; y: 960; width: 100; height: 100
        showModel: 1
        imagePath: "qrc:/pic/pic/img_MenuBtn.png"
        onClick: form.f_home()
    }
    FlatButton {
        id: settingsButton
        objectName: "materialSettings"
        x: 1770; y: 960; width: 100; height: 100
        showModel: 1
        imagePath: "qrc:/pic/pic/img_MenuBtnSet.png"
        onClick: form.f_settings()
    }

    FlatListItemSubBox {
        id: slotActions
        objectName: "slotActions"
        showTake: false
        onSigBtnClicked: form.f_slotAction(index)
    }

    FlatWaitDialog {
        id: waitDialog
        objectName: "materialWait"
    }
}
