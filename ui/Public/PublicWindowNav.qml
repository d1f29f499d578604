import QtQuick 2.15
import vesk_desktop 1.0

// Navigation of the window: loading pages into the menu and background
// loaders, the back stack of menu pages, the navigation buttons and showing
// or leaving the multiview.
Item {
    id: nav

    readonly property string homeUrl: "qrc:/MainForm.qml"
    readonly property string menuUrl: "qrc:/MenuForm.qml"
    readonly property string multiviewUrl: "qrc:/MainFormPvw.qml"
    readonly property string ptzUrl: "qrc:/MenuForm_PTZ.qml"
    // Pages shown full screen: loaded into the background loader instead.
    readonly property var fullScreenPages: ["qrc:/MenuForm_PTZ.qml", "qrc:/KeyColorForm_Setting.qml",
        "qrc:/MenuForm_Audio.qml", "qrc:/MenuForm_Analog_Audio.qml", "qrc:/Audio/AudioAdvance.qml",
        "qrc:/Audio/AudioNoiseReduction.qml", "qrc:/Audio/AudioEcho.qml", "qrc:/Audio/AudioEqualizer.qml",
        "qrc:/Audio/AudioReverb.qml", "qrc:/Audio/AudioVoiceChange.qml", "qrc:/MenuForm_VFA.qml"]
    // Picture pace of the feeds by page (microseconds between pictures).
    readonly property int speedHome: 200000
    readonly property int speedPage: 600000
    readonly property int speedPtz: 40000

    // The home page, the main menu or (Tisk) the scene page is shown.
    readonly property bool homeLike: publicForm.isMainForm || publicForm.isMenuForm
                                     || (gIsTisk && publicForm.isSceneForm)
    // The page of the menu loader; a full-screen page is shown by the
    // background loader and leaves the menu loader empty.
    property string menuSource: ""
    property bool redirecting: false

    function f_url(source) {
        return String(source)
    }

    function f_isFullScreen(url) {
        return fullScreenPages.indexOf(url) >= 0
    }

    // Loads a page into the menu loader (a full-screen page goes to the
    // background loader as well, and the menu loader hides).
    function f_loadMenu(url) {
        if (menuSource === url && url !== "") {
            if (url === homeUrl && loaderMenu.item && loaderMenu.item.f_initUI)
                loaderMenu.item.f_initUI(true)
            return
        }
        loaderMenu.source = url
    }

    function f_menuSourceChanged() {
        if (redirecting)
            return
        var url = f_url(loaderMenu.source)
        publicForm.f_initForm(url)
        menuSource = url
        if (gIsTisk) {
            currentBgForm = null
            f_loadBackground("")
        }
        if (f_isFullScreen(url)) {
            redirecting = true
            loaderMenu.source = ""
            redirecting = false
            loaderMenu.visible = false
            currentMenuForm = null
            f_loadBackground(url)
        } else {
            if (!(url === homeUrl && isShowAllPreview))
                f_emptyBackground()
            loaderMenu.visible = true
        }
        var share = kvuiproc.uiprocGetImageShareData
        if (url !== homeUrl && url !== "") {
            if (pageList.length === 0 && url !== menuUrl)
                f_push(menuUrl)
            f_push(url)
            share.setSpeed(speedPage)
            if (url === ptzUrl)
                share.setSpeed(speedPtz)
        } else if (url === homeUrl) {
            share.setSpeed(speedHome)
        }
        if (url === homeUrl) {
            isMainformStart = true
            f_restartAutoReturn()
            if (isAutoShowPVW) {
                f_showMultiview()
            } else {
                isAutoShowPVW = true
            }
            keyBoardFunc.f_Key_F_ColorSet()
            return
        }
        if (url === menuUrl)
            isMainformStart = false
        if (url === "")
            return
        if (isShowAllPreview)
            isShowAllPreview = false
        share.setZarkenoPopMode(1)
        if (url !== ptzUrl) {
            var blue = url === menuUrl
            for (var key = UiprocEnum.E_KEY_F1; key <= UiprocEnum.E_KEY_F8; ++key)
                kvuiproc.uiprocDealKeyBoard.setButtonColor(key, blue ? 0 : 255, blue ? 0 : 255, 255)
        }
        kvuiproc.uiprocDealKeyBoard.setButtonColor(255, 255, 255, 255, true)
    }

    function f_menuLoaded() {
        if (redirecting)
            return
        currentMenuForm = loaderMenu.item
        if (f_url(loaderMenu.source) === homeUrl && loaderMenu.item && loaderMenu.item.f_initUI)
            loaderMenu.item.f_initUI(true)
    }

    function f_push(url) {
        if (pageList.length > 0 && pageList[pageList.length - 1] === url)
            return
        var list = pageList.slice()
        list.push(url)
        pageList = list
    }

    function f_pop() {
        var list = pageList.slice()
        var url = list.pop()
        pageList = list
        return url
    }

    function f_loadBackground(url) {
        if (url === "") {
            f_emptyBackground()
            return
        }
        if (f_url(loaderBackground.source) !== url)
            loaderBackground.source = url
        loaderBackground.visible = true
    }

    function f_emptyBackground() {
        if (f_url(loaderBackground.source) !== "")
            loaderBackground.source = ""
        loaderBackground.visible = false
    }

    Connections {
        target: mainWindow
        function onWaitTimeChanged() { f_restartAutoReturn() }
    }

    function f_backgroundSourceChanged() {
        var url = f_url(loaderBackground.source)
        publicForm.f_initLoadBgForm(url)
        if (url === "")
            currentBgForm = null
    }

    function f_backgroundLoaded() {
        currentBgForm = loaderBackground.item
        if (f_url(loaderBackground.source) === multiviewUrl && loaderBackground.item
                && loaderBackground.item.f_initLayerParam)
            loaderBackground.item.f_initLayerParam()
    }

    // Back (0) and next (1): the UP and DOWN keys and the Back and Next buttons.
    function f_menuClick(index) {
        if (pageList.length === 0)
            return
        var page = currentMenuForm ? currentMenuForm : currentBgForm
        if (page && typeof page.changePage === "function") {
            page.changePage(index)
            return
        }
        if (index !== 0)
            return
        f_pop()
        var previous = f_pop()
        // A single entry leaves nothing to go back to: the home page.
        f_loadMenu(previous === undefined ? homeUrl : previous)
    }

    // The multiview on the home page.
    function f_showMultiview() {
        kvuiproc.uiprocGetImageShareData.setZarkenoPopMode(2)
        if (delayEnable)
            kvuiproc.uiprocSwitch.setPVWShowModel(0, 0)
        isShowAllPreview = true
    }

    function f_showHomeWithMultiview() {
        pageList = []
        kvuiproc.uiprocGetImageShareData.setZarkenoPopMode(2)
        isAutoShowPVW = true
        if (menuSource !== homeUrl)
            f_loadMenu(homeUrl)
        else
            isShowAllPreview = true
    }

    function f_homeClicked() {
        f_showHomeWithMultiview()
    }

    function f_sourceClicked() {
        if (pageList.length > 0)
            pageList = [menuUrl]
        isAutoShowPVW = false
        isShowAllPreview = false
        f_loadMenu(homeUrl)
    }

    function f_settingsClicked() {
        pageList = []
        publicForm.menuFormSelIndex = 0
        f_loadMenu(menuUrl)
    }

    function f_subHomeClicked() {
        pageList = []
        f_loadMenu(homeUrl)
    }

    function f_subSettingsClicked() {
        if (publicForm.isMenuForm)
            return
        pageList = []
        f_loadMenu(menuUrl)
    }

    // Automatic return to the multiview after waitTime seconds on the home
    // page; under 15 seconds it is off.
    function f_restartAutoReturn() {
        if (publicForm.isMainForm && !isShowAllPreview && waitTime >= 15)
            timerAllPreview.restart()
        else
            timerAllPreview.stop()
    }

    function f_stopAutoReturn() {
        timerAllPreview.stop()
    }

    Timer {
        id: timerAllPreview
        objectName: "timerAllPreview"
        interval: Math.max(1, waitTime) * 1000
        onTriggered: {
            if (!publicForm.isMainForm || isShowAllPreview || waitTime < 15)
                return
            if (f_url(loaderBackground.source) !== "") {
                restart()
                return
            }
            kvuiproc.uiprocGetImageShareData.setZarkenoPopMode(2)
            isShowAllPreview = true
            if (loaderBackground.item && loaderBackground.item.f_AutoSetPVWModel)
                loaderBackground.item.f_AutoSetPVWModel()
        }
    }
    property alias timerAllPreview: timerAllPreview

    // Closes the window's dialogs (message box, list, slider, hints).
    function f_closeDialogs() {
        if (messageBox.isDialogOpen)
            messageBox.f_hide()
        if (cmbListView.isDialogOpen)
            cmbListView.f_closeDialog()
        if (sliderDialog.isDialogOpen)
            sliderDialog.f_closeDialog()
        loaderMaskHint.source = ""
    }

    Connections {
        target: mainWindow
        function onIsShowAllPreviewChanged() {
            if (isShowAllPreview) {
                if (menuSource !== homeUrl)
                    loaderMenu.source = homeUrl
                f_loadBackground(multiviewUrl)
                timerAllPreview.stop()
            } else {
                kvuiproc.uiprocGetImageShareData.setZarkenoPopMode(1)
                kvuiproc.uiprocSwitch.setPVWShowModel(0, 0)
                if (f_url(loaderBackground.source) === multiviewUrl)
                    f_emptyBackground()
                f_restartAutoReturn()
            }
        }
    }
}
