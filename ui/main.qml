import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import vesk_desktop 1.0
import "qrc:/CONTROLS/Controls"
import "qrc:/Public"

// The operator program's one window: the fixed parts of the screen, the three
// loaders every page is shown through, the back stack and the state all
// pages share. Its behaviour lives in qrc:/Public/ (navigation, panel keys,
// start-up, remote control, text entry); the functions here are its names.
ApplicationWindow {
    id: mainWindow

    readonly property bool isLinux: Qt.platform.os === "linux"
    readonly property bool isWindows: Qt.platform.os === "windows"

    width: isLinux ? 1920 : 1900
    height: Screen.height === 1152 ? 1152 : 1080
    minimumWidth: isLinux ? 1920 : 1900
    minimumHeight: 1080
    color: "#FF0F0F0F"
    flags: isLinux ? (Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint) : Qt.Window
    visible: true

    // Variant and versions.
    property bool gIsTisk: !isLinux
    property int gVersionType: UiprocEnum.E_VT_COMMON
    property bool gIsVersionDelta: false
    // Set by the "show material" prompt: the next slot applied also switches its layer on.
    property bool gIsFirstShowMaterial: false
    property int versionMain: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI ? 1
                              : gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI ? 1 : (gIsTisk ? 2 : 3)
    property int versionSub1: gVersionType === UiprocEnum.E_VT_CUSTOM_SDI ? 3
                              : gVersionType === UiprocEnum.E_VT_CUSTOM_NO_SDI ? 2 : (gIsTisk ? 4 : 1)
    property int versionSub2: 0
    property string veskVersion: versionMain + "." + versionSub1 + "." + versionSub2
    property int devVersion: 0
    property string mcuVersion: ""
    property string fpgaVersion: ""
    property string serialNumber: "0"
    property bool gIsTestVersion: false
    property bool gIsTestInit: false

    // Pages.
    property var pageList: []
    property var currentMenuForm: null
    property var currentBgForm: null
    property bool isShowAllPreview: false
    property bool isAutoShowPVW: true
    property bool isMainformStart: false
    property bool isMenuStart: false
    property bool gIsFormChanging: false
    property bool delayEnable: false
    property bool isWaiting: false
    property bool isUpgrading: false
    property bool isFactoring: false
    property bool isOutputSetting: false
    property int updateCode: 0
    property bool gIsFactoryTest: false
    property bool gIsStandBy: false
    property int workTime: 0
    // 0 English, 1 Chinese: pages that build texts in script reassign them when it changes.
    property int languageType: uiProc.getLanguageType()
    property bool gIsWaitWebBoot: true

    // Layers.
    property var layerList: [0, 0, 0, 1, 2, 0]
    property int currentLayerIndex: -1
    property int layerPstA: 0
    property int layerPstB: 0
    property int layerPgmA: 0
    property int layerPgmB: 0
    property int layerCurrentPst: 0
    property bool isLayerPgmAOpen: false
    property bool isLayerPgmBOpen: false
    property bool layerAFull: false
    property bool layerBFull: false
    property bool isLogoOpen: false
    property bool isBackgroundOpen: false
    property bool isCaptionOpen: false
    property int backgroundIndex: 0
    property int logoIndex: 0
    property int captionIndex: 0
    property int lastPIPMode: 0
    property bool layerPIPCheck: false
    property real layerAX: 0
    property real layerAY: 0
    property real layerAW: 0
    property real layerAH: 0
    property real layerBX: 0
    property real layerBY: 0
    property real layerBW: 0
    property real layerBH: 0
    property real tlayerAX: 0
    property real tlayerAY: 0
    property real tlayerAW: 0
    property real tlayerAH: 0
    property real tlayerBX: 0
    property real tlayerBY: 0
    property real tlayerBW: 0
    property real tlayerBH: 0
    property var mLayerInfo: ({
        "layerPstArr": [],
        "layerBg": f_newLayerRecord(),
        "layerLogo": f_newLayerRecord(),
        "layerStill": f_newLayerRecord()
    })
    property bool isFirstReadLayer: false
    property bool isEdited: false
    property bool isLoadSceneing: false
    property bool isLayerClick: false
    property bool isLayerClickIng: false
    property bool isLayerPTZControl: false
    property bool isFTBClick: false
    // The next picture layer switched on becomes the selected one.
    property bool isOpenLayer: false
    // A picture layer's picture is being changed (its report then changes only the picture).
    property bool isBackgroundIndexChanging: false
    property bool isLogoIndexChanging: false
    property bool isCaptionIndexChanging: false
    // Layer editing by joystick and ZOOM keys is allowed on these pages.
    readonly property bool isLayerScale: publicForm.isMainForm || publicForm.isPipForm || publicForm.isMenuForm
                                         || publicForm.isSceneForm

    // Output size and the area the layer rectangles may use.
    property int resolution_W: 1920
    property int resolution_H: 1080
    property int resolution_MinX: 0
    property int resolution_MinY: 0
    property int resolution_MaxW: 1920
    property int resolution_MaxH: 1080

    // Transitions.
    property int effectMode: 0
    property int realEffectMode: -1
    property int effectTime: 0
    property bool isPGMFirstClick: false

    // Scenes.
    property int loadViewIndex: 0
    property int pgmCurIndex: -1
    property bool sceneLoopFlag: false
    property int sceneLoopTime: 10
    property int tmpViewIndex: 0
    property int ptzSceneOffset: 10
    // The view the scene save page selects when the scene page opens it.
    property int selectView: 0
    // How the scene save page opens: 1 from the preset, 2 from the programme;
    // isAutoMode 1 the whole preset, 2 the enlarged view.
    property int sceneMode: 0
    property int isAutoMode: 0

    // Audio.
    property var volumeNumArr: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    property var valuesCheck0: [false, false, false, false, false, false, false, false, false, false, false]
    property var valuesCheck1: [false, false, false, false, false, false, false, false, false, false, false]
    property var afvCheckArr: [false, false, false, false]
    property var hdmiCheckArr: [false, false]
    property bool isBar4Use: false

    // Record and stream.
    property bool recordCheck: false
    property bool streamCheck: false
    property var streamList: []
    property int gStreamBirate: 2048
    property bool gUdiskExit: false
    property bool gUdiskEnough: false

    // PTZ and tally.
    property var ptzIpList: []
    property var ptzTypeList: []
    property var ptzFocusList: []
    property var ptzTallyList: []
    property int currentSource: 0
    property int curSpeed: 17
    readonly property int ptz_TALLY_LED_OFF: 0
    readonly property int ptz_TALLY_LED_RED_ON: 1
    readonly property int ptz_TALLY_LED_RED_OFF: 2
    readonly property int ptz_TALLY_LED_GREEN_ON: 3
    readonly property int ptz_TALLY_LED_GREEN_OFF: 4

    // Lock and T-bar.
    property bool lockFlag: false
    property bool lockFlagHint: false
    property bool lockTbarHint: false
    property bool key_TBar_Moving: true
    property int tbarTop: 1024
    property int tbarBottom: 0
    property bool isTbarTake: false
    property bool isTbarTakeFin: false
    property int toSetTBarValue: 0
    property bool isMenuBtnLongClick: false
    property bool gIsBtnLayoutLongClick: false
    property bool gIsBtnAudioLongClick: false
    property bool isLayerBtnLongClick: false
    property bool isViewBtnLongClick: false
    property bool gIsShowReplayBank: false

    // System.
    property string sysTime: ""
    property string devIP: ""
    // The cloud service the output menu binds the device to ("host:port"),
    // read from the UI-process library's settings when the menu opens.
    property string cloudServer: ""
    property string devMac: ""
    property string currentDevTemp: "0.0"
    property int gFanIndex: 0
    // Over-temperature: reports counted since the first above 55 °C, the
    // warning due, the temperature picture blinking.
    property int countTmpTimes: 0
    property bool tempHintFlag: false
    property bool tempFlashFlag: false
    property int screenBright: 80
    property int keyBright: 100
    property bool bluetoothSwitch: false
    property int waitTime: 15

    // Text entry.
    property var currTextField: null
    property var textIntValid: null
    property int pTxtInputFontSize: 28
    property string glfontFamily: "微软雅黑"

    // Aliases for pages.
    property alias gMainWindow: mainWindow
    property alias gBtnHome: btnHome
    property alias gBtnSource: btnSource
    property alias gBtnSysSet: btnSysSet
    property alias gBtnSubHome: btnSubHome
    property alias gBtnSubLeft: btnSubLeft
    property alias gBtnSubRight: btnSubRight
    property alias gBtnSubSysSet: btnSubSysSet
    property alias gKeyBoardFunc: keyBoardFunc
    // The window's parts by their names.
    property alias publicForm: publicForm
    property alias publicFunc: publicFunc
    property alias messageBox: messageBox
    property alias loaderMenu: loaderMenu
    property alias loaderBackground: loaderBackground
    property alias loaderMaskHint: loaderMaskHint
    property alias cmbListView: cmbListView
    property alias sliderDialog: sliderDialog
    property alias mainformLayerBar: mainformLayerBar
    property alias recPreview: recPreview
    property alias lockCover: lockCover
    property alias testForm: testForm
    property alias txtfKeyBoard: txtfKeyBoard
    property alias kvuiproc: kvuiproc
    property alias contentArea: contentArea
    // The window's behaviour by concern (their timers' times are properties there).
    property alias windowNav: windowNav
    property alias windowHints: windowHints
    property alias windowKeys: windowKeys
    property alias windowStart: windowStart
    property alias windowRemote: windowRemote
    property alias windowScenes: windowScenes
    property alias textEntry: textEntry

    // Texts the window shows.
    readonly property string strTips: qsTr("Tips")
    readonly property string strUdiskMissing: qsTr("UDisk can't find or no enough!")
    readonly property string strAlreadyUnlocked: qsTr("Already unlocked")
    readonly property string strFactoryResetAsk: qsTr("Please manually perform a factory reset!")
    readonly property string strBackupBgEmpty: qsTr("Backup background is empty")
    readonly property string strBgUrlEmpty: qsTr("Background url is empty")
    readonly property string strStreamTooShort: qsTr("Stream time < 5s!")
    readonly property string strLockHint: qsTr("Currently the device is in lock status,\n please long press the MENU key to unlock it!")
    readonly property string strTbarHint: qsTr("Please move T-Bar to both ends !")

    // The web page asks the audio page to send the volumes.
    signal setAudioVolumnFromWeb()
    // A hint of the hint loader is asked for: "saving", "update", "output", "qrcode".
    signal hintRequested(string kind, var args)

    // A device-side layer record with every field 0.
    function f_newLayerRecord() {
        return {
            "cropX": 0, "cropY": 0, "cropW": 0, "cropH": 0, "scaleX": 0, "scaleY": 0, "scaleW": 0, "scaleH": 0,
            "onOff": 0, "selIndex": 0
        }
    }

    // Texts handed through here show unchanged in both languages.
    function f_QSTR(text) {
        return text
    }

    // Navigation (Public/PublicWindowNav.qml).
    function f_menuClick(index) { windowNav.f_menuClick(index) }
    function f_loadMenu(url) { windowNav.f_loadMenu(url) }
    function f_loadBackground(url) { windowNav.f_loadBackground(url) }
    function f_showHomeWithMultiview() { windowNav.f_showHomeWithMultiview() }
    function f_closeDialogs() { windowNav.f_closeDialogs() }
    // Panel keys (Public/PublicWindowKeys.qml).
    function f_dealBtnClick(key, type) { return windowKeys.f_dealBtnClick(key, type) }
    function f_RecordBtnClick(onoff) { windowKeys.f_RecordBtnClick(onoff) }
    function f_StremBtnClick(onoff) { windowKeys.f_StremBtnClick(onoff) }
    // Start-up and remote control (Public/PublicWindowStart.qml, PublicWindowRemote.qml).
    function f_startupTick() { windowStart.f_startupTick() }
    function f_dealLoadScene(index) { windowRemote.f_dealLoadScene(index) }
    function f_dealChangeLayerInfo(info) { windowRemote.f_dealChangeLayerInfo(info) }
    // Text entry (Public/PublicTextEntry.qml).
    function f_getCurrentTextField(field) { textEntry.f_getCurrentTextField(field) }
    function f_insertTxtField(text) { textEntry.f_insertTxtField(text) }
    function f_inPutNumToTextField(digit) { textEntry.f_inPutNumToTextField(digit) }
    function f_deleteTxtField() { textEntry.f_deleteTxtField() }
    // Hints of the hint loader.
    function f_showSavingHint() {
        hintRequested("saving", [])
        windowHints.f_showSavingHint()
    }
    // args: [shortStream] from the stream toggle, [url, "hide"] from remote control.
    function f_showQRCodeDialog(args) {
        hintRequested("qrcode", args)
        if (args.length > 1 && args[1] === "hide")
            windowHints.f_showQRCodeDialog(false, args[0])
        else
            windowHints.f_showQRCodeDialog(args[0] === true)
    }
    function f_setStreamUrl(url) { windowHints.f_setStreamUrl(url) }

    UiprocMain {
        id: uiProc
    }

    Kovauiproc {
        id: kvuiproc
    }

    PublicForm {
        id: publicForm
    }

    PublicFunc {
        id: publicFunc
        property alias keyboardFuncObj: keyBoardFunc
    }

    PublicColor {
        id: publicColor
    }

    PublicKeyBoardFunc {
        id: keyBoardFunc
    }

    PublicWindowNav {
        id: windowNav
    }

    PublicWindowKeys {
        id: windowKeys
    }

    PublicWindowStart {
        id: windowStart
    }

    PublicWindowRemote {
        id: windowRemote
    }

    PublicScenes {
        id: windowScenes
    }

    PublicWindowAudio {
        id: windowAudio
    }

    PublicWindowHints {
        id: windowHints
    }

    PublicWindowLayerReports {
        id: windowLayerReports
    }

    PublicTextEntry {
        id: textEntry
    }

    Timer {
        id: formChangingTimer
        interval: 400
        onTriggered: gIsFormChanging = false
    }
    onGIsFormChangingChanged: if (gIsFormChanging) formChangingTimer.restart()
    onStreamCheckChanged: windowKeys.f_showStreamLamp()

    Item {
        id: contentArea
        width: 1920
        height: gIsWaitWebBoot ? mainWindow.height : 1080
        x: (mainWindow.width - width) / 2

        Image {
            anchors.fill: parent
            smooth: false  // a gradient: stretched without filtering, drawn fast
            // Until the first page is loaded the home page is coming.
            source: windowNav.homeLike || windowNav.menuSource === "" ? "qrc:/pic/pic/backgroundNew2.png"
                                                                    : "qrc:/pic/pic/backgroundNew.png"
        }

        MainFormLayerBar {
            id: mainformLayerBar
            x: 0
            y: 20
        }

        FlatMainPstForm {
            id: recPreview
            x: 320
            y: 20
        }

        Image {
            id: recPresent
            objectName: "pgmPicture"
            x: 320
            y: recPreview.y + recPreview.height + 40
            width: 744
            height: 420
            cache: false
            source: "qrc:/pic/pic/mainform/main_pst_default.png"
            // The programme follows its picture while no background page covers it.
            Connections {
                target: CodeImage
                function onCallRefreshSubImg() {
                    if (!loaderBackground.visible)
                        recPresent.source = "image://MySubCodeImg/" + Math.random()
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: recPreview.f_dealAreaClick(1)
                onDoubleClicked: recPreview.f_dealAreaDoubleClick(1)
                onPressAndHold: {
                    isShowAllPreview = false
                    windowNav.f_loadMenu("qrc:/MenuForm_Effect_Select.qml")
                }
            }
        }

        // A hidden copy of the whole multiview, kept current while the
        // multiview is not shown, so its latest picture is at hand when it is.
        Image {
            id: pvwHiddenCopy
            objectName: "pvwHiddenCopy"
            visible: false
            width: 744
            height: 420
            cache: false
            Connections {
                target: CodeImage
                function onCallRefreshAllMainImg() {
                    if (!isShowAllPreview)
                        pvwHiddenCopy.source = "image://MyAllMainCodeImg/" + Math.random()
                }
            }
        }

        Loader {
            id: loaderMenu
            objectName: "loaderMenu"
            x: recPreview.x + recPreview.width + 66
            y: recPreview.y + 10
            width: 748
            height: 860
            // The home page comes with the multiview at start-up.
            onSourceChanged: windowNav.f_menuSourceChanged()
            onLoaded: windowNav.f_menuLoaded()
        }

        MainFormSystemBaseInfo {
            id: mainFormStateBar
            x: 0
            y: parent.height - 34 - height
        }

        // Navigation buttons: three large ones on the home-like pages, else
        // Home and Settings with Back and Next.
        Item {
            id: navButtons
            anchors.fill: parent

            FlatButton {
                id: btnHome
                objectName: "btnHome"
                visible: windowNav.homeLike
                width: 222
                height: 130
                x: btnSource.x - 25 - width
                y: btnSource.y
                showModel: 1
                imagePath: "qrc:/pic/pic/img_MenuBtn.png"
                backColor: isShowAllPreview ? "#18191B" : "#303437"
                onClick: windowNav.f_homeClicked()
            }
            FlatButton {
                id: btnSource
                objectName: "btnSource"
                visible: windowNav.homeLike
                width: 222
                height: 130
                x: btnSysSet.x - 25 - width
                y: btnSysSet.y
                showModel: 1
                imagePath: "qrc:/pic/pic/img_EditBtn.png"
                backColor: publicForm.isMainForm && !isShowAllPreview ? "#18191B" : "#303437"
                onClick: windowNav.f_sourceClicked()
            }
            FlatButton {
                id: btnSysSet
                objectName: "btnSysSet"
                visible: windowNav.homeLike
                width: 222
                height: 130
                x: parent.width - 16 - width
                y: 1080 - 34 - height
                showModel: 1
                imagePath: "qrc:/pic/pic/img_MenuBtnSet.png"
                backColor: publicForm.isMenuForm ? "#18191B" : "#303437"
                onClick: windowNav.f_settingsClicked()
            }
            FlatButton {
                id: btnSubHome
                objectName: "btnSubHome"
                visible: !windowNav.homeLike
                width: 130
                height: 130
                x: btnSubSysSet.x - 465 - width
                y: btnSysSet.y
                showModel: 1
                imagePath: "qrc:/pic/pic/img_MenuBtn.png"
                onClick: windowNav.f_subHomeClicked()
            }
            FlatButton {
                id: btnSubSysSet
                objectName: "btnSubSysSet"
                visible: !windowNav.homeLike
                width: 130
                height: 130
                x: parent.width - 10 - width
                y: btnSysSet.y
                showModel: 1
                imagePath: "qrc:/pic/pic/img_MenuBtnSet.png"
                onClick: windowNav.f_subSettingsClicked()
            }
            FlatButton {
                id: btnSubLeft
                objectName: "btnSubLeft"
                visible: !windowNav.homeLike
                width: 120
                height: 120
                x: btnSubRight.x - 60 - width
                y: btnSysSet.y + 5
                showModel: 1
                imagePath: "qrc:/pic/pic/imgBack_big.png"
                onClick: f_menuClick(0)
            }
            FlatButton {
                id: btnSubRight
                objectName: "btnSubRight"
                visible: !windowNav.homeLike
                width: 120
                height: 120
                x: parent.width - 224 - width
                y: btnSysSet.y + 5
                showModel: 1
                imagePath: "qrc:/pic/pic/imgNext_big.png"
                onClick: f_menuClick(1)
            }
            Rectangle {
                visible: gIsTisk && !windowNav.homeLike
                x: btnSubLeft.x
                y: btnSubLeft.y
                width: btnSubRight.x + btnSubRight.width - x
                height: btnSubLeft.height
                color: "#B3000000"
                MouseArea {
                    anchors.fill: parent
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            visible: loaderBackground.visible
        }

        Loader {
            id: loaderBackground
            objectName: "loaderBackground"
            anchors.fill: parent
            visible: false
            onSourceChanged: windowNav.f_backgroundSourceChanged()
            onLoaded: windowNav.f_backgroundLoaded()
        }

        // The lock cover: while locked or the T-bar is held, every touch is a refused key.
        Item {
            id: lockCover
            objectName: "lockCover"
            width: 1920
            height: 1080
            visible: lockFlag || !key_TBar_Moving
            MouseArea {
                anchors.fill: parent
                onPressed: windowKeys.f_refuseKey()
            }
            Rectangle {
                objectName: "lockHint"
                anchors.fill: parent
                color: "black"
                visible: lockFlagHint || lockTbarHint
                Column {
                    anchors.centerIn: parent
                    width: 940
                    spacing: 40
                    Image {
                        x: (940 - width) / 2
                        source: lockFlagHint ? "qrc:/pic/pic/img_Lock.png" : "qrc:/pic/pic/img_LockTbar.png"
                    }
                    FlatText {
                        objectName: "lockHintText"
                        width: 940
                        height: 150
                        text: lockFlagHint ? strLockHint : strTbarHint
                        font.pixelSize: 40
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }

        MenuForm_MessageBox {
            id: messageBox
            objectName: "messageBox"
        }

        FlatListView {
            id: cmbListView
            objectName: "cmbListView"
        }

        FlatSliderDialog {
            id: sliderDialog
            objectName: "sliderDialog"
        }

        TestForm {
            id: testForm
            objectName: "testForm"
            visible: false
        }

        MouseArea {
            anchors.fill: parent
            visible: loaderMaskHint.item !== null
        }

        Loader {
            id: loaderMaskHint
            objectName: "loaderMaskHint"
            anchors.centerIn: parent
        }

        // Text entry: the keyboard line mirrors the field being edited; tmpField is scratch.
        TextInput {
            id: txtfKeyBoard
            objectName: "txtfKeyBoard"
            visible: false
            x: (parent.width - width) / 2
            y: 30
            width: 1780
            height: 72
            font.pixelSize: 40
            color: "white"
        }
        TextInput {
            id: tmpField
            visible: false
        }
    }

    Connections {
        target: kvuiproc.uiprocDealKeyBoard
        function onUpdateButtonClick(key, type) { windowKeys.f_routeKey(key, type) }
        function onUpdateButtonBar(key, value) { windowKeys.f_routeBar(key, value) }
        function onUpdateTBarValue(value) { windowKeys.f_routeTbar(value) }
        function onUpdateButtonKnobMenu(type, value) { windowKeys.f_routeKnob(true, type, value) }
        function onUpdateButtonKnobFocus(type, value) { windowKeys.f_routeKnob(false, type, value) }
        function onUpdateButtonBarXY(type, x, y) { windowKeys.f_routeBarXY(type, x, y) }
        function onUpdateButtonInfoList(list) {
            if (gIsTisk)
                keyBoardFunc.f_setBrelPresetColor()
        }
    }

    // The configured transition wins over a mode or time the device reports
    // on its own (unless a scene loop drives the transitions).
    Connections {
        target: kvuiproc.uiprocTrans
        function onUpdateWorkModel(index) {
            effectMode = index
            var mode = kvuiproc.uiprocTrans.getEffectModeConfig()
            if (mode !== -1 && mode !== effectMode && !sceneLoopFlag) {
                effectMode = mode
                kvuiproc.uiprocTrans.setWorkModel(mode)
                realEffectMode = mode
                isPGMFirstClick = false
            }
        }
        function onUpdateEffectTime(value) {
            effectTime = value
            var time = kvuiproc.uiprocTrans.getEffectTimeConfig()
            if (time !== -1 && time !== effectTime && !sceneLoopFlag) {
                effectTime = time
                kvuiproc.uiprocTrans.setEffectTime(time * 100)
            }
        }
        function onUpdateSetWorkModelFinish(model) { kvuiproc.uiprocSwitch.getLayerABInputInfo() }
    }

    Connections {
        target: messageBox
        function onMessageOK(id) {
            if (id === messageBox.no_update_sdi)
                windowStart.f_factoryResetAfterUpdate()
        }
    }

    Component.onCompleted: windowStart.f_windowCompleted()
    Component.onDestruction: kvuiproc.f_disconnectBIZ()
}
