import QtQuick 2.15
import vesk_desktop 1.0

// Which page is on screen: each flag is true exactly while its page is the
// source of its loader. The window recomputes them whenever a loader changes.
QtObject {
    id: publicForm

    // Menu-loader pages.
    readonly property var menuPages: ({
        "qrc:/MainForm.qml": "isMainForm",
        "qrc:/MenuForm.qml": "isMenuForm",
        "qrc:/MainFormSystemBaseInfo.qml": "isSysBaseInfoForm",
        "qrc:/MenuForm_Audio.qml": "isAudioForm",
        "qrc:/MenuForm_BlueTooth.qml": "isBlueToothForm",
        "qrc:/MenuForm_Cutout.qml": "isCutoutForm",
        "qrc:/MenuForm_Effect.qml": "isEffectForm",
        "qrc:/MenuForm_Effect_Select.qml": "isEffectSelectForm",
        "qrc:/MenuForm_Output.qml": "isOutputForm",
        "qrc:/MenuForm_Output_DE.qml": "isDeForm",
        "qrc:/MenuForm_Output_Record.qml": "isRecordForm",
        "qrc:/MenuForm_Output_Resolution.qml": "isResolutionForm",
        "qrc:/MenuForm_Output_Source.qml": "isSourceForm",
        "qrc:/MenuForm_Output_Stream.qml": "isStreamForm",
        "qrc:/MenuForm_Output_NDI.qml": "isNdiForm",
        "qrc:/MenuForm_Setting_Usb2Mode.qml": "isUsb2ModeForm",
        "qrc:/MenuForm_PIP.qml": "isPipForm",
        "qrc:/MenuForm_PIP_Setting.qml": "isPipSettingForm",
        "qrc:/MenuForm_Preview.qml": "isPreviewForm",
        "qrc:/MenuForm_PTZ.qml": "isPTZForm",
        "qrc:/MenuForm_Scene.qml": "isSceneForm",
        "qrc:/MenuForm_SceneSave.qml": "isSceneSaveForm",
        "qrc:/MenuForm_Setting.qml": "isSettingForm",
        "qrc:/MenuForm_Setting_DateTime.qml": "isDateTimeForm",
        "qrc:/MenuForm_Setting_Factory.qml": "isFactoryForm",
        "qrc:/MenuForm_Setting_Fan.qml": "isFanForm",
        "qrc:/MenuForm_Setting_Network.qml": "isNetWorkForm",
        "qrc:/MenuForm_Setting_System.qml": "isSystemForm",
        "qrc:/MenuForm_Setting_TBar.qml": "isTbarCorrectForm",
        "qrc:/MenuForm_Setting_Update.qml": "isUpdateForm",
        "qrc:/MenuForm_Setting_Version.qml": "isVersionForm",
        "qrc:/MenuForm_VideoPlayer.qml": "isVideoPlayerForm",
        "qrc:/MenuForm_Setting_VFA.qml": "isVFAForm",
        "qrc:/MenuForm_Setting_LED.qml": "isLEDForm",
        "qrc:/Audio/AudioAdvance.qml": "isAudioAdvanceForm",
        "qrc:/Audio/AudioEqualizer.qml": "isAudioEqualizerForm"
    })
    // Background-loader pages.
    readonly property var bgPages: ({
        "qrc:/MenuForm_VideoPlayer.qml": "isBgVideoPlayForm",
        "qrc:/MenuForm_Material.qml": "isBgMaterialForm",
        "qrc:/TestForm_Touch.qml": "isBgTestTouchForm",
        "qrc:/MainFormPvw.qml": "isBgShowAllPreviewForm",
        "qrc:/MenuForm_VFA.qml": "isBgVFAForm"
    })

    property bool isMainForm: false
    property bool isMenuForm: false
    property bool isSysBaseInfoForm: false
    property bool isAudioForm: false
    property bool isBlueToothForm: false
    property bool isCutoutForm: false
    property bool isEffectForm: false
    property bool isEffectSelectForm: false
    property bool isOutputForm: false
    property bool isDeForm: false
    property bool isRecordForm: false
    property bool isResolutionForm: false
    property bool isSourceForm: false
    property bool isStreamForm: false
    property bool isNdiForm: false
    property bool isUsb2ModeForm: false
    property bool isPipForm: false
    property bool isPipSettingForm: false
    property bool isPreviewForm: false
    property bool isPTZForm: false
    property bool isSceneForm: false
    property bool isSceneSaveForm: false
    property bool isSettingForm: false
    property bool isDateTimeForm: false
    property bool isFactoryForm: false
    property bool isFanForm: false
    property bool isNetWorkForm: false
    property bool isSystemForm: false
    property bool isTbarCorrectForm: false
    property bool isUpdateForm: false
    property bool isVersionForm: false
    property bool isVideoPlayerForm: false
    property bool isVFAForm: false
    property bool isLEDForm: false
    property bool isAudioAdvanceForm: false
    property bool isAudioEqualizerForm: false

    property bool isBgVideoPlayForm: false
    property bool isBgMaterialForm: false
    property bool isBgTestTouchForm: false
    property bool isBgShowAllPreviewForm: false
    property bool isBgVFAForm: false

    // A dialog, keyboard, list or picker is open.
    property bool isShowSubForm: false
    // Remembered selections of the menu levels.
    property int menuFormSelIndex: 0
    property int menuFormSecondSelIndex: 0
    property int menuFormThirdSelIndex: 0

    function f_setFlags(table, url) {
        for (var page in table)
            publicForm[table[page]] = page === url
    }

    function f_initForm(menuUrl) {
        f_setFlags(menuPages, menuUrl)
    }

    function f_initLoadBgForm(bgUrl) {
        f_setFlags(bgPages, bgUrl)
    }

    // Opens the full-screen page of a source in the background loader.
    function f_loadMaterialForm(signal) {
        var input = kvuiproc.uiprocInput
        var url = ""
        var kind = -1
        switch (signal) {
        case UiprocEnum.E_SIGNAL_VIDEO1:
            url = "qrc:/MenuForm_VideoPlayer.qml"
            input.setSignalSource(UiprocEnum.E_SIGNAL_MEDIA, UiprocEnum.E_SIGNAL_VIDEO1)
            break
        case UiprocEnum.E_SIGNAL_STILL:
            url = "qrc:/MenuForm_Material.qml"
            kind = UiprocEnum.E_METERIAL_STILL
            break
        case UiprocEnum.E_SIGNAL_BACKGROUND:
            url = "qrc:/MenuForm_Material.qml"
            kind = UiprocEnum.E_METERIAL_BG
            break
        case UiprocEnum.E_SIGNAL_LOGO:
            url = "qrc:/MenuForm_Material.qml"
            kind = UiprocEnum.E_METERIAL_LOGO
            break
        case UiprocEnum.E_SIGNAL_NDI:
            url = "qrc:/MenuForm_Material.qml"
            kind = UiprocEnum.E_METERIAL_NDI
            input.setSignalSource(UiprocEnum.E_SIGNAL_MEDIA, UiprocEnum.E_SIGNAL_NDI)
            break
        case UiprocEnum.E_SIGNAL_AUDIO:
            url = "qrc:/MenuForm_AudioPlayer.qml"
            break
        case UiprocEnum.E_SIGNAL_REPLAY:
            url = "qrc:/MenuForm_VideoReplay.qml"
            break
        default:
            return
        }
        mainWindow.f_loadBackground(url)
        if (kind >= 0 && loaderBackground.item && loaderBackground.item.f_init)
            loaderBackground.item.f_init(kind)
    }
}
