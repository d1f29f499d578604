import QtQuick 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"
import "qrc:/Public/JoystickLib.js" as Joystick
import "qrc:/Public/PtzLib.js" as PtzLib

// The PTZ page: one network camera per input. The operator picks the camera,
// sets its address and port, moves it with the pad and the joystick, zooms,
// focuses, sets the speed, and keeps presets with a picture of each.
FlatBgForm {
    id: form
    objectName: "MenuForm_PTZ"

    anchors.fill: parent
    visible: true

    readonly property bool isSdi: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI
    readonly property int cameraCount: isSdi ? 5 : 4
    readonly property var builtInAddresses: ["192.168.5.163", "192.168.5.164", "192.168.5.165", "192.168.5.166",
                                             "192.168.5.167"]
    // Pad positions row by row; 4 is home.
    readonly property var padIcons: ["ptz_lt", "ptz_t", "ptz_rt", "ptz_l", "ptz_reset", "ptz_r", "ptz_lb", "ptz_b",
                                     "ptz_rb"]
    readonly property int siteHome: 4
    readonly property int siteStop: 10

    property int curCamera: 1
    readonly property int cam: curCamera - 1
    property var ipList: []
    readonly property string curIp: ipList[cam] || ""
    property var selectorNames: ["HDMI1", "HDMI2", "HDMI3", "HDMI4", "IN5"]
    property int speed: 17
    readonly property int zs: PtzLib.zoomSpeed(speed)
    property bool autoFocus: true
    property string portText: "1259"
    property bool camerasEnabled: false
    property var presetSources: []
    property int selectedPreset: -1
    property int recalledPreset: -1
    // The pad position shown pressed (-1 none).
    property int pressedSite: -1
    property int joystickDirection: 0
    // Focus knob run: 2 far, 3 near, 0 none.
    property int focusRun: 0
    property bool searchFlag: false
    property alias joystickStopMs: joystickStopTimer.interval
    property alias focusStopMs: focusStopTimer.interval

    Component.onCompleted: f_open()

    function f_open() {
        if (isSdi)
            kvuiproc.uiprocInput.getInputSource()
        f_readConfig()
        camerasEnabled = true
        f_readCamera()
        autoFocus = ptzFocusList.length > cam ? ptzFocusList[cam] === 1 : kvuiproc.uiprocSys.getPTZFocusByIndex(cam) === 1
        f_sendQueries()
        if (gIsTisk)
            f_knobOrder()
    }

    // The Tisk knob's order: selectors, address, search, port (while it can
    // be edited), speed, Auto, presets, then the window's home and settings.
    function f_knobOrder() {
        var items = []
        for (var i = 1; i <= cameraCount; ++i)
            items.push(f_itemNamed("cameraSelector" + i))
        items.push(addressIpField, searchButton)
        if (portField.enabled)
            items.push(portField)
        items.push(speedButton, autoButton)
        for (var p = 1; p <= cameraCount; ++p)
            items.push(f_itemNamed("preset" + p))
        keyItemArray = items.concat([gBtnSubHome, gBtnSubSysSet]).filter(function (item) { return item })
        keyItemIndex = Math.min(keyItemIndex, keyItemArray.length - 1)
        f_focusKeyItem()
    }

    function f_itemNamed(name) {
        var stack = [form]
        while (stack.length > 0) {
            var item = stack.pop()
            if (item.objectName === name)
                return item
            for (var i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
        }
        return null
    }

    function f_readConfig() {
        var config = kvuiproc.uiprocSys.getPTZConfig()
        var selected = config && config.length > 0 ? parseInt(config[0], 10) : 1
        curCamera = selected >= 1 && selected <= cameraCount ? selected : 1
        ipList = PtzLib.addressList(config, cameraCount, builtInAddresses)
        f_loadPresets()
    }

    // Port, speed and the camera addressed next.
    function f_readCamera() {
        portText = String(kvuiproc.uiprocSys.getPTZPortByIndex(cam))
        speed = kvuiproc.uiprocSys.getPTZSpeedByIndex(cam)
        kvuiproc.uiprocCommu.setCameraIndex(cam)
    }

    function f_sendQueries() {
        if (!camerasEnabled)
            return
        kvuiproc.uiprocCommu.getWBType(cam, curIp)
        if (ptzTypeList[cam] === 3) {
            kvuiproc.uiprocCommu.getGain(cam, curIp)
            kvuiproc.uiprocCommu.getIrisType(cam, curIp)
            kvuiproc.uiprocCommu.getShutterType(cam, curIp)
        }
    }

    function f_loadPresets() {
        var sources = []
        for (var i = 0; i < cameraCount; ++i)
            sources.push(kvuiproc.uiprocCommu.getSceneImage(curIp, curCamera, i))
        presetSources = sources
    }

    function f_saveConfig() {
        kvuiproc.uiprocSys.setPTZConfig(curCamera, ipList)
        ptzIpList = ipList.slice()
    }

    // Selector touch, knob push or the panel's shortcut (number 1..n).
    function f_chooseCamera(number) {
        if (number < 1 || number > cameraCount)
            return
        var changed = number !== curCamera
        curCamera = number
        if (!curIp)
            return
        f_saveConfig()
        f_sendQueries()
        f_readCamera()
        kvuiproc.uiprocCommu.getCameraState(cam, curIp)
        if (changed) {
            selectedPreset = -1
            recalledPreset = -1
            f_loadPresets()
        }
    }

    // A confirmed address for the page's camera: VISCA over IP from now on.
    function f_setAddress(address) {
        if (!PtzLib.isIpAddress(address))
            return
        var list = ipList.slice()
        list[cam] = address
        ipList = list
        var types = ptzTypeList.slice()
        types[cam] = 0
        ptzTypeList = types
        kvuiproc.uiprocSys.setPTZTypeByIndex(cam, 0)
        kvuiproc.uiprocCommu.setConnectType(0)
        kvuiproc.uiprocCommu.initCameraTimes(address, curCamera)
        f_saveConfig()
    }

    // The address field shows the drop-down's address again and the
    // configuration is saved once more whenever the field takes or leaves
    // the focus: the number pad opening or closing, or (Tisk) the knob
    // opening or closing its parts.
    readonly property bool addressFocused: gIsTisk ? addressIpField.isEditing : addressKeyboard.visible
    onAddressFocusedChanged: {
        addressIpField.strIP = Qt.binding(function () { return form.curIp })
        f_saveConfig()
    }

    // Tisk: the knob's address confirmed, then the queries of a camera change.
    function f_knobAddressEntered() {
        f_setAddress(addressIpField.strIP)
        f_sendQueries()
    }

    // Tisk: while the address parts are open the menu knob steps the focused
    // part; otherwise it walks the page.
    function f_menuKnob(delta) {
        if (addressIpField.isEditing)
            addressIpField.f_knobStep(delta)
        else
            f_dialogKnob(delta)
    }
    function f_knobMenuLeftClicked(value) { f_menuKnob(-value) }
    function f_knobMenuRightClicked(value) { f_menuKnob(value) }

    // The search overlay assigns a found address to an input's camera.
    function f_assignAddress(input, address) {
        if (!PtzLib.isIpAddress(address) || input < 0 || input >= cameraCount)
            return
        var list = ipList.slice()
        list[input] = address
        ipList = list
        f_saveConfig()
        var types = ptzTypeList.slice()
        types[cam] = 0
        ptzTypeList = types
        kvuiproc.uiprocCommu.setConnectType(0)
        kvuiproc.uiprocCommu.initCameraTimes(curIp, curCamera)
    }

    function f_setPort(text) {
        var port = parseInt(text, 10)
        if (!(port >= 1 && port <= 65535) || String(port) === String(kvuiproc.uiprocSys.getPTZPortByIndex(cam)))
            return
        portText = String(port)
        kvuiproc.uiprocCommu.setPtzPort(port)
        kvuiproc.uiprocSys.setPTZPortByIndex(cam, port)
        kvuiproc.uiprocCommu.initCameraTimes(curIp, curCamera)
        kvuiproc.uiprocCommu.setCameraIndex(cam)
    }

    function f_sendSite(site) {
        if (camerasEnabled)
            kvuiproc.uiprocCommu.setCameraSite(cam, site, speed, curIp)
    }

    function f_stop() {
        f_sendSite(siteStop)
        f_sendSite(siteStop)
    }

    function f_padPressed(position) {
        if (position === siteHome)
            return
        pressedSite = position
        f_sendSite(position)
    }

    function f_padReleased(position) {
        if (position === siteHome)
            return
        pressedSite = -1
        f_stop()
    }

    function f_zoom(action) {
        if (camerasEnabled)
            kvuiproc.uiprocCommu.setCameraZoom(cam, action, zs, curIp)
    }

    function f_focus(action, focusSpeed) {
        if (camerasEnabled)
            kvuiproc.uiprocCommu.setCameraFocus(cam, action, focusSpeed, curIp)
    }

    function f_setAutoFocus(on) {
        autoFocus = on
        var list = ptzFocusList.slice()
        list[cam] = on ? 1 : 0
        ptzFocusList = list
        kvuiproc.uiprocSys.setPTZFocusByIndex(cam, on ? 1 : 0)
        f_focus(on ? 2 : 3, 0)
    }

    // Manual focus switches auto focus off.
    function f_focusPressed(action) {
        f_focus(action, zs)
        if (autoFocus)
            f_setAutoFocus(false)
    }

    function f_nextSpeed() {
        speed = PtzLib.nextSpeed(speed)
        kvuiproc.uiprocSys.setPTZSpeedByIndex(cam, speed)
    }

    // Joystick: a new direction moves at once; the same one only keeps the
    // run going; the camera stops 200 ms after the last report.
    function f_btn_Bar_XY_Clicked(type, x, y) {
        var direction = Joystick.direction(type, x, y)
        if (direction === 0)
            return
        if (direction !== joystickDirection || !joystickStopTimer.running) {
            joystickDirection = direction
            pressedSite = layerMap.f_ptzSite(direction)
            f_sendSite(pressedSite)
        }
        joystickStopTimer.restart()
    }

    PublicLayerMap { id: layerMap }

    Timer {
        id: joystickStopTimer
        interval: 200
        onTriggered: {
            form.joystickDirection = 0
            form.pressedSite = -1
            form.f_stop()
        }
    }

    // Focus knob: a run starts (or turns) with one command and ends 250 ms
    // after the last step.
    function f_focusKnob(action) {
        if (action !== focusRun || !focusStopTimer.running) {
            focusRun = action
            f_focus(action, zs)
            if (autoFocus)
                f_setAutoFocus(false)
        }
        focusStopTimer.restart()
    }

    function f_knobFocusRightClicked(value) { f_focusKnob(2) }
    function f_knobFocusLeftClicked(value) { f_focusKnob(3) }

    Timer {
        id: focusStopTimer
        interval: 250
        onTriggered: {
            form.focusRun = 0
            form.f_focus(0, form.zs)
        }
    }

    function f_btnEnter_FocusClicked(type) {
        if (type === 2)
            f_setAutoFocus(true)
    }

    function f_btnEnterClicked(type) {
        if (type === 1)
            f_sendSite(siteHome)
    }

    // ZOOM OUT / ZOOM IN: zoom while held, then the camera's focus mode again.
    function f_zoomKey(action, type) {
        if (type === 1)
            f_zoom(action)
        else if (type === 2)
            f_zoom(0)
        else
            return
        f_focus(autoFocus ? 2 : 3, 0)
    }

    function f_btnZOOM_OUT_Clicked(type) { f_zoomKey(2, type) }
    function f_btnZOOM_IN_Clicked(type) { f_zoomKey(3, type) }

    // The PTZ shortcut functions choose a camera by its input (0-based).
    function f_btnHDMIClicked(input) { f_chooseCamera(input + 1) }

    function f_btnCustomClicked(key, type) {
        if (type !== 2 || kvuiproc.uiprocDealKeyBoard.getShortCutGroupMode() !== UiprocEnum.E_KEY_SC_NUMBER)
            return
        var n = key - UiprocEnum.E_KEY_CUSTOM_1 + 1
        mainWindow.f_inPutNumToTextField(n === 10 ? 0 : n)
    }

    function f_btnMenulicked(type) {
        if (type === 1 && searchFlag)
            searchOverlay.f_close()
    }

    function f_openSearch() {
        searchFlag = true
        kvuiproc.uiprocCommu.searchCameraList()
        searchOverlay.f_start(cam)
        if (gIsTisk)
            f_searchKnobOrder(cam)
    }

    // Tisk: while the search overlay shows, the knob walks its items.
    function f_searchKnobOrder(index) {
        keyItemArray = searchOverlay.f_knobItems()
        keyItemIndex = Math.min(index, keyItemArray.length - 1)
        f_focusKeyItem()
    }

    // Presets.
    function f_presetsUsable() { return curCamera <= ipList.length && curIp !== "" }

    function f_presetTapped(index) {
        if (!f_presetsUsable())
            return
        selectedPreset = index
        if (presetSources[index] === "")
            messageBox.f_messageText(messageBox.no_ptz_add_view, qsTr("Add"), qsTr("Add the preset") + " " + (index + 1))
        else
            presetBox.f_show()
    }

    function f_storePreset(index) {
        kvuiproc.uiprocCommu.setCameraView(index, curIp)
        kvuiproc.uiprocCommu.setSceneImage(curIp, curCamera, index, recPTZView)
    }

    function f_presetAction(action) {
        var index = selectedPreset
        if (action === 1) {
            kvuiproc.uiprocCommu.takeCameraView(index, curIp)
            recalledPreset = index
        } else if (action === 2) {
            messageBox.f_messageText(messageBox.no_ptz_save_view, qsTr("Replace"),
                                     qsTr("Replace the preset") + " " + (index + 1))
        } else if (action === 3) {
            messageBox.f_messageText(messageBox.no_ptz_del_view, qsTr("Delete"),
                                     qsTr("Delete the preset") + " " + (index + 1))
        }
    }

    Connections {
        target: messageBox
        function onMessageYes(id) {
            var index = form.selectedPreset
            if (index < 0)
                return
            if (id === messageBox.no_ptz_add_view) {
                form.f_storePreset(index)
                form.f_loadPresets()
                presetReload.restart()  // the picture itself is written a moment later
            } else if (id === messageBox.no_ptz_save_view) {
                form.f_storePreset(index)
                presetReload.restart()
            } else if (id === messageBox.no_ptz_del_view) {
                kvuiproc.uiprocCommu.setCameraView(index, form.curIp)
                kvuiproc.uiprocCommu.clearCameraView(index, form.curIp)
                kvuiproc.uiprocCommu.clearSceneImage(form.curCamera, index)
                form.f_loadPresets()
            }
        }
    }

    Timer {
        id: presetReload
        interval: 150
        onTriggered: form.f_loadPresets()
    }

    Connections {
        target: kvuiproc.uiprocCommu
        function onUpdateCameraState(args) {
            var state = PtzLib.cameraState(args)
            if (state.address !== "") {
                var list = form.ipList.slice()
                list[form.cam] = state.address
                form.ipList = list
            }
            if (state.focus !== null)
                form.autoFocus = state.focus
        }
    }

    Connections {
        target: kvuiproc.uiprocSys
        function onSigUpdatePTZInfo() { form.f_open() }
    }

    Connections {
        target: kvuiproc.uiprocInput
        enabled: form.isSdi
        function onSigUpdateInputSource(input, source) {
            if (input < 0 || input >= 4)
                return
            var names = form.selectorNames.slice()
            names[input] = (source === 1 ? "SDI" : "HDMI") + (input + 1)
            form.selectorNames = names
        }
    }

    Connections {
        target: CodeImage
        function onCallRefreshSub1Img() { form.f_livePicture(1) }
        function onCallRefreshSub2Img() { form.f_livePicture(2) }
        function onCallRefreshSub3Img() { form.f_livePicture(3) }
        function onCallRefreshSub4Img() { form.f_livePicture(4) }
        function onCallRefreshSub5Img() { form.f_livePicture(5) }
    }

    function f_livePicture(number) {
        if (number === curCamera)
            recPTZView.source = "image://MySub" + number + "CodeImg/" + Math.random()
    }

    // --- Screen ---

    Image {
        objectName: "backArrow"
        x: 40
        y: 40
        source: "qrc:/pic/pic/ptz_l.png"
        MouseArea { anchors.fill: parent; onClicked: mainWindow.f_menuClick(0) }
    }

    Row {
        x: 140
        y: 30
        spacing: 16
        Repeater {
            model: form.cameraCount
            FlatButton {
                objectName: "cameraSelector" + (index + 1)
                width: 180
                height: 80
                butText: form.selectorNames[index]
                backColor: form.curCamera === index + 1 ? "#FF00B578" : "#FF303437"
                onClick: form.f_chooseCamera(index + 1)
            }
        }
    }

    // Address and port.
    FlatText { x: 140; y: 140; text: qsTr("IP") }
    FlatComboBoxEx {
        objectName: "addressCombo"
        x: 220
        y: 130
        width: 360
        cusmodel: form.ipList
        currentIndex: form.cam
        onSelectIndexChange: form.f_chooseCamera(index + 1)
    }
    FlatRectangle {
        id: addressField
        objectName: "addressField"
        visible: !gIsTisk
        x: 600
        y: 130
        width: 360
        height: 80
        radius: 10
        color: "#FF23292B"
        FlatText {
            objectName: "addressText"
            anchors.centerIn: parent
            text: form.curIp
        }
        function f_dealItemClicked() {
            addressKeyboard.ipText = form.curIp
            addressKeyboard.visible = true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: addressField.f_dealItemClicked()
        }
    }
    FlatTextFieldIpAddress {
        id: addressIpField
        objectName: "addressIpField"
        visible: gIsTisk
        x: 600
        y: 130
        width: 360
        height: 80
        radius: 10
        color: "#FF23292B"
        // The knob's focus mark, as on the page's other items.
        border.color: "#45FFD1"
        border.width: form.keyItemObj === addressIpField && !isEditing ? 8 : 0
        strIP: form.curIp
        onSigEnterClicked: form.f_knobAddressEntered()
        function f_dealItemClicked() { f_push() }
    }
    FlatButton {
        id: searchButton
        objectName: "searchButton"
        x: 980
        y: 130
        width: 80
        height: 80
        showModel: 1
        imagePath: "qrc:/pic/pic/ptz_search.png"
        onClick: form.f_openSearch()
    }
    FlatText { x: 1100; y: 140; text: qsTr("Port") }
    FlatTextField {
        id: portField
        objectName: "portField"
        x: 1200
        y: 130
        width: 240
        text: form.portText
        enabled: ptzTypeList[form.cam] !== 3
        isShowKeyboardNumber: true
        validator: IntValidator { bottom: 1; top: 65535 }
        onActiveFocusChanged: if (!activeFocus) form.f_setPort(text)
        function f_dealItemClicked() { forceActiveFocus() }
    }

    // The live picture of the camera's input.
    Image {
        id: recPTZView
        objectName: "recPTZView"
        x: 140
        y: 240
        width: 960
        height: 540
        cache: false
        fillMode: Image.PreserveAspectFit
    }

    // Zoom, pad, focus, speed.
    Column {
        x: 1160
        y: 240
        spacing: 10
        FlatButton { objectName: "zoomUp"; width: 120; height: 80; butText: "+"; onPress: form.f_zoom(2); onRelease: form.f_zoom(0) }
        FlatText { width: 120; horizontalAlignment: Text.AlignHCenter; text: qsTr("Zoom") }
        FlatButton { objectName: "zoomDown"; width: 120; height: 80; butText: "-"; onPress: form.f_zoom(3); onRelease: form.f_zoom(0) }
    }
    Grid {
        x: 1320
        y: 240
        columns: 3
        spacing: 8
        Repeater {
            model: 9
            Rectangle {
                objectName: "pad" + index
                width: 120
                height: 120
                radius: 10
                color: "#FF303437"
                Image {
                    objectName: "icon"
                    anchors.centerIn: parent
                    source: "qrc:/pic/pic/" + form.padIcons[index]
                            + (form.pressedSite === index && index !== form.siteHome ? "_blue" : "") + ".png"
                }
                MouseArea {
                    anchors.fill: parent
                    onPressed: form.f_padPressed(index)
                    onReleased: form.f_padReleased(index)
                    onPressAndHold: if (index === form.siteHome) form.f_sendSite(form.siteHome)
                }
            }
        }
    }
    Column {
        x: 1740
        y: 240
        spacing: 10
        FlatButton { objectName: "focusUp"; width: 120; height: 80; butText: "+"; onPress: form.f_focusPressed(2); onRelease: form.f_focus(0, form.zs) }
        FlatText { width: 120; horizontalAlignment: Text.AlignHCenter; text: qsTr("Focus") }
        FlatButton { objectName: "focusDown"; width: 120; height: 80; butText: "-"; onPress: form.f_focusPressed(3); onRelease: form.f_focus(0, form.zs) }
        FlatButton {
            id: autoButton
            objectName: "autoButton"
            width: 120
            height: 80
            butText: qsTr("Auto")
            backColor: form.autoFocus ? "#FF00B578" : "#FF303437"
            onClick: form.f_setAutoFocus(!form.autoFocus)
        }
    }
    FlatButton {
        id: speedButton
        objectName: "speedButton"
        x: 1480
        y: 660
        width: 120
        height: 120
        radiusSize: 60
        butText: String(form.speed)
        onClick: form.f_nextSpeed()
    }

    // Presets of the selected camera.
    Row {
        x: 140
        y: 820
        spacing: 20
        Repeater {
            model: form.cameraCount
            FlatRectangle {
                readonly property string picture: form.presetSources[index] || ""
                objectName: "preset" + (index + 1)
                width: 320
                height: 200
                radius: 10
                color: "#FF23292B"
                Image {
                    objectName: "picture"
                    anchors.fill: parent
                    anchors.margins: 4
                    fillMode: Image.PreserveAspectFit
                    source: parent.picture !== "" ? parent.picture : "qrc:/pic/pic/ptz_add_black.png"
                }
                FlatText { x: 14; y: 8; text: qsTr("Preview") + " " + (index + 1) }
                Image {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 8
                    visible: parent.picture !== ""
                    source: form.selectedPreset === index ? "qrc:/pic/pic/public/itemMoreSel.png"
                                                          : "qrc:/pic/pic/public/itemMoreNormal.png"
                }
                function f_dealItemClicked() { form.f_presetTapped(index) }
                MouseArea { anchors.fill: parent; onClicked: form.f_presetTapped(index) }
            }
        }
    }

    // A touch outside the number pad closes it and leaves the address as it was.
    MouseArea {
        objectName: "outsideKeyboard"
        anchors.fill: parent
        z: 9
        visible: addressKeyboard.visible
        onClicked: addressKeyboard.visible = false
    }

    KeyboardNumber {
        id: addressKeyboard
        objectName: "addressKeyboard"
        visible: false
        isIPSet: true
        isShowAdd: false
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height
        z: 10
        onClickSaved: {
            form.f_setAddress(ipText)
            visible = false
        }
        onClickClosed: visible = false
    }

    FlatListItemSubBox {
        id: presetBox
        objectName: "presetBox"
        z: 20
        onSigBtnClicked: form.f_presetAction(index)
    }

    MenuForm_PTZ_Search {
        id: searchOverlay
        objectName: "searchOverlay"
        anchors.fill: parent
        z: 30
        visible: form.searchFlag
        ptzPage: form
        onClosed: {
            form.searchFlag = false
            if (gIsTisk) {
                form.f_knobOrder()
                form.keyItemIndex = 6
            }
        }
        onKnobItemsChanged: if (gIsTisk && form.searchFlag) form.f_searchKnobOrder(form.keyItemIndex)
        onKnobBackToInputs: if (gIsTisk && form.searchFlag) form.keyItemIndex = searchOverlay.curSearchHDMI
    }
}
